#pragma once
// The main window. It stays thin: it builds the widgets and pages and forwards
// Qt events to the controllers; program state lives in TAppContext and the
// controllers, never in a control's caption or visibility.

#include <QMainWindow>

#include <functional>

class QTabWidget;
class QWidget;
class TAppContext;

class TSpindoraF : public QMainWindow {
  Q_OBJECT
public:
  explicit TSpindoraF(TAppContext& context, QWidget* parent = nullptr);
  ~TSpindoraF() override;

  QTabWidget* tabControl() const { return TabControl; }
  // The page widget of a tab item by its object name ("tiEditor"), or null.
  QWidget* page(const QString& name) const;

  // Runs once, when the window is first shown after its creation: the first
  // activation (the initialisation routine and what follows it).
  void setFirstActivation(std::function<void()> handler) { firstActivation = std::move(handler); }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void createPages();

  TAppContext& context;
  QTabWidget* TabControl = nullptr;
  std::function<void()> firstActivation;
};
