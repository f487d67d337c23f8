#pragma once
// A window's child by name and class, as QObject::findChild gives it,
// without searching the whole window each time: a test's waits look for
// the same controls hundreds of times a second, and a search of a program
// window's thousands of widgets under the sanitizers is no small part of a
// window test's time.

#include <QChildEvent>
#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <utility>

namespace sptest {

// Counts the objects given a parent anywhere on the main thread (the
// application's own event filter sees every ChildAdded): a found child may
// have got a namesake since.
class TChildrenAdded : public QObject {
 public:
  using QObject::QObject;
  static quint64 count() {
    static QPointer<TChildrenAdded> watch;
    if (!watch && QCoreApplication::instance()) {
      watch = new TChildrenAdded(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(watch);
    }
    return added_;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) ++added_;
    return QObject::eventFilter(watched, event);
  }

 private:
  static inline quint64 added_ = 0;
};

}  // namespace sptest

// A child found alone under its name stays the answer while it lives in the
// window under that name and no object anywhere got a parent since; else
// the window is searched again (another object renamed to the name goes
// unseen: the program names its controls as it makes them). Where several
// have the name, findChild's answer. One list of found children per class.
template <class T>
T* namedChild(QObject& window, const QString& name) {
  struct TFound {
    QPointer<QObject> child;
    quint64 added = 0;
  };
  static std::map<std::pair<const QObject*, QString>, TFound> known;
  TFound& found = known[{&window, name}];
  const quint64 added = sptest::TChildrenAdded::count();
  // Cast as findChild casts: by the class's meta-object (that of the
  // nearest class with Q_OBJECT).
  if (auto* child = static_cast<T*>(const_cast<QObject*>(T::staticMetaObject.cast(found.child.data())));
      child && found.added == added && child->objectName() == name) {
    for (const QObject* up = child->parent(); up; up = up->parent())
      if (up == &window) return child;
  }
  const QList<T*> all = window.findChildren<T*>(name);
  found = {all.size() == 1 ? all.front() : nullptr, added};
  if (all.size() == 1) return all.front();
  return all.isEmpty() ? nullptr : window.findChild<T*>(name);
}
