/*
 * Takes a snapshot of rider names, start page widgets and ride states at the moment of the call; a
 * missing source costs only its own fact.
 */
#include "app/program/question_facts.h"

#include "model/rider/rider.h"

#include <QAbstractButton>
#include <QWidget>

namespace {

// Type and name must both match, so a widget of that name that is no button also gives an empty
// text.
QString buttonText(const QWidget& window, const char* name) {
  const auto* label = window.findChild<QAbstractButton*>(QString::fromLatin1(name));
  return label ? label->text() : QString();
}

// Calling an empty std::function would throw, so an unset one gives the fallback.
bool ask(const std::function<bool()>& fact, bool otherwise) { return fact ? fact() : otherwise; }

}  // namespace

TQuestionFacts questionFacts(const TQuestionFactSources& sources) {
  TQuestionFacts facts;
  if (sources.rider) {
    if (const TRider* one = sources.rider(1)) facts.rider1Name = one->name;
    if (const TRider* two = sources.rider(2)) facts.rider2Name = two->name;
  }
  facts.wizardRider1Label = buttonText(sources.window, "lWizardRider1");
  facts.wizardRider2Label = buttonText(sources.window, "lWizardRider2");
  // The box as the start page shows it, also while the question hides the page.
  if (const auto* box = sources.window.findChild<QWidget*>(QStringLiteral("rWizardRider2")))
    facts.wizardRider2Visible = box->parentWidget() && box->isVisibleTo(box->parentWidget());
  // With no source, the ride counts as not started.
  facts.rideNotStarted = ask(sources.rideNotStarted, true);
  facts.panelFullSize = ask(sources.panelFullSize, false);
  facts.waitingForPlatformLogin = ask(sources.waitingForPlatformLogin, false);
  return facts;
}
