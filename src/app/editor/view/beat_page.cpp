/*
 * Lays out the page for measuring a music file's tempo and passes its clicks on. Taps and both
 * Save buttons go straight to the TBeatController, while Reset goes out through the resetClicked
 * callback. The two tempo edits and their Save buttons start disabled, and showFile enables them
 * once there is a file to save a tempo for. No taps or tempo are computed here.
 */
#include "app/editor/view/beat_page.h"

#include "app/editor/beat_controller.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TBeatPage::TBeatPage(QWidget* parent, TBeatController& controller)
    : QWidget(parent), controller(controller) {
  setObjectName(QStringLiteral("pBeat"));
  auto* column = new QVBoxLayout(this);
  lBeatCurrentFile = new QLabel(QStringLiteral("Filename to determine the beat"), this);
  lBeatCurrentFile->setObjectName(QStringLiteral("lBeatCurrentFile"));
  auto* help = new QLabel(QStringLiteral("Click with Mouse or Space to in the gray area the beat "
                                         "of the music file to determine the RPM of the file."),
                          this);
  help->setObjectName(QStringLiteral("lBeatHelp"));
  help->setWordWrap(true);
  btBeat = new QPushButton(QStringLiteral("Beat: ?"), this);
  btBeat->setObjectName(QStringLiteral("btBeat"));
  btBeat->setMinimumHeight(240);
  btBeat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  btBeat->setStyleSheet(QStringLiteral("QPushButton#btBeat { background: #808080; font-size: 28px; }"));
  auto* reset = new QPushButton(QStringLiteral("Reset"), this);
  reset->setObjectName(QStringLiteral("btBeatReset"));

  auto* row = new QGridLayout;
  eBeat1 = beatEdit("eBeat1");
  eBeat2 = beatEdit("eBeat2");
  btBeatSave1 = new QPushButton(QStringLiteral("Save"), this);
  btBeatSave1->setObjectName(QStringLiteral("btBeatSave1"));
  btBeatSave2 = new QPushButton(QStringLiteral("Save"), this);
  btBeatSave2->setObjectName(QStringLiteral("btBeatSave2"));
  row->addWidget(eBeat1, 0, 0);
  row->addWidget(btBeatSave1, 0, 1);
  row->addWidget(eBeat2, 1, 0);
  row->addWidget(btBeatSave2, 1, 1);
  // Nothing in this class disables these four again after showFile, so a later file simply
  // replaces the path shown.
  for (QWidget* w : {static_cast<QWidget*>(eBeat1), static_cast<QWidget*>(eBeat2),
                     static_cast<QWidget*>(btBeatSave1), static_cast<QWidget*>(btBeatSave2)})
    w->setEnabled(false);

  column->addWidget(lBeatCurrentFile);
  column->addWidget(help);
  column->addWidget(btBeat, 1);
  column->addWidget(reset);
  column->addLayout(row);

  // The this-> is needed: inside the constructor the bare name means the parameter, which the
  // lambda does not capture.
  connect(btBeat, &QPushButton::clicked, this, [this] { this->controller.tapBeat(); });
  connect(reset, &QPushButton::clicked, this, [this] {
    // Tested at click time, so the callback may be set after construction or left empty.
    if (resetClicked) resetClicked();
  });
  connect(btBeatSave1, &QPushButton::clicked, this, [this] { save(true); });
  connect(btBeatSave2, &QPushButton::clicked, this, [this] { save(false); });
}

QLineEdit* TBeatPage::beatEdit(const char* name) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString::fromLatin1(name));
  // eBeat1KeyDown: digits only.
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}

void TBeatPage::showFile(const QString& file) {
  lBeatCurrentFile->setText(file);
  for (QWidget* w : {static_cast<QWidget*>(eBeat1), static_cast<QWidget*>(eBeat2),
                     static_cast<QWidget*>(btBeatSave1), static_cast<QWidget*>(btBeatSave2)})
    w->setEnabled(true);
}

// Both buttons share one controller call and differ just in the edit whose text is sent. The
// validator accepts an empty edit, so the text can be empty.
void TBeatPage::save(bool first) {
  controller.btBeatSave1Click(first ? eBeat1->text() : eBeat2->text());
}
