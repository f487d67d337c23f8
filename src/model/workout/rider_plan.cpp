/*
 * Keeps the list of workouts a rider has done from a plan and carries it to and from an XML file.
 * Adding or removing an entry changes memory only, so writeXML has to follow for the change to
 * last. writeXML stores the lines that fileLines builds, and readXML looks up the same element
 * names, so a name changed on one side must change on the other. Texts pass through the escaping
 * pair and times through the caller's format settings in both directions.
 */
#include "model/workout/rider_plan.h"
#include "model/workout/workout_text.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"
#include "model/workout/workout_text.h"

#include <exception>

namespace {

// The texts are decoded twice on reading (the parser, then their character
// references): written for that, every character of a plan name, rider id or
// file name comes back, control characters included, and a plan read and
// saved again is the same file.
QString xmlEscaped(const QString& text) { return TWorkoutText::escapedKeepingAll(text); }
QString xmlUnescaped(const QString& text) { return TStringUtils::replaceSpecialCharactersFromXML(text); }

using workout_xml::element;

}  // namespace

// Leaves lastUpdate alone as well: on a fresh object it stays 0 until addDoneExercise or readXML
// sets it.
void TRiderPlan::createNewRiderPlan(const QString& riderId, const QString& planName) {
  riderID = riderId;
  plan = planName;
  activatedAt = TDateTimeUtils::now();
}

void TRiderPlan::addDoneExercise(const QString& exerciseCode, const QString& exerciseFilename,
                                 int planDuration, int doneDuration, TDateTime doneAt) {
  lastUpdate = TDateTimeUtils::now();
  // Points to an entry the list owns. The list holds unique_ptrs, so an entry stays where it is
  // even when the vector grows.
  TRiderPlanDoneEntry* match = nullptr;
  for (const auto& entry : doneList) {
    const bool same = exerciseCode.isEmpty() ? entry->exerciseFilename == exerciseFilename
                                             : entry->exerciseCode == exerciseCode;
    if (same) {
      match = entry.get();
      break;
    }
  }
  if (!match) {
    doneList.push_back(std::make_unique<TRiderPlanDoneEntry>());
    match = doneList.back().get();
  }
  // Found and new entries are both filled here, and values replace rather than add up: a workout
  // of 3600 seconds done for 1200 and later for 3600 leaves one entry with doneDuration 3600, at
  // its old place in the list.
  match->exerciseCode = exerciseCode;
  match->exerciseFilename = exerciseFilename;
  match->planDuration = planDuration;
  match->doneDuration = doneDuration;
  match->doneAt = doneAt;
}

void TRiderPlan::removeDoneExercise(const QString& exerciseCode) {
  // An empty code would otherwise match the last entry stored without one and remove it.
  if (exerciseCode.isEmpty()) return;
  for (auto it = doneList.rbegin(); it != doneList.rend(); ++it) {
    if ((*it)->exerciseCode == exerciseCode) {
      // erase needs a forward iterator, and a reverse iterator's base() lies one past its element.
      // With three entries and the match at index 1, it.base() is index 2 and std::next(it).base()
      // is index 1. Erasing invalidates the iterator, so the loop must end here.
      doneList.erase(std::next(it).base());
      return;
    }
  }
}

QStringList TRiderPlan::fileLines(const TFormatSettings& settings) const {
  // The text depends on these settings, so readXML needs the same date format to read it back.
  const auto dateTime = [&](TDateTime value) {
    return TStringUtils::myDatetimeToStr(value, settings);
  };
  QStringList lines{QStringLiteral("<?xml version=\"1.0\" ?>"), QStringLiteral("<Spindora>"),
                    QStringLiteral("  <SpindoraRiderPlan>")};
  const QString head(4, u' ');
  lines << element(head, QStringLiteral("riderId"), xmlEscaped(riderID))
        << element(head, QStringLiteral("plan"), xmlEscaped(plan))
        << element(head, QStringLiteral("activatedAt"), dateTime(activatedAt))
        << element(head, QStringLiteral("lastUpdate"), dateTime(lastUpdate));
  const QString body(6, u' ');
  for (const auto& entry : doneList) {
    lines << head + QStringLiteral("<doneEntry>")
          << element(body, QStringLiteral("exerciseCode"), xmlEscaped(entry->exerciseCode))
          << element(body, QStringLiteral("exerciseFilename"), xmlEscaped(entry->exerciseFilename))
          << element(body, QStringLiteral("doneAt"), dateTime(entry->doneAt))
          << element(body, QStringLiteral("planDuration"), QString::number(entry->planDuration))
          << element(body, QStringLiteral("doneDuration"), QString::number(entry->doneDuration))
          << head + QStringLiteral("</doneEntry>");
  }
  lines << QStringLiteral("  </SpindoraRiderPlan>") << QStringLiteral("</Spindora>");
  return lines;
}

void TRiderPlan::writeXML(const QString& filename, const TFormatSettings& settings) const {
  try {
    TFileUtils::writeFile2(filename, fileLines(settings));
  } catch (const std::exception& e) {
    mlog::info(QStringLiteral("Can\u00B4t write file for Riderplan: ") + filename + u' ' +
               QString::fromUtf8(e.what()));
  }
}

void TRiderPlan::readXML(const QString& filename, const TFormatSettings& settings) {
  // Everything is read into a copy first, so a file that fails half-way
  // changes nothing.
  TRiderPlan read;
  try {
    TXMLUtils xml;
    xml.LoadFromFile(filename);
    const auto plans = xml.DocumentElement()->findNodes(QStringLiteral("SpindoraRiderPlan"));
    // No plan element, or more than one, leaves the object unchanged without a log line.
    if (plans->size() != 1) return;
    const TMyXMLNode& node = *(*plans)[0];
    read.riderID = xmlUnescaped(node.findStringProperty(QStringLiteral("riderId"), QString()));
    read.plan = xmlUnescaped(node.findStringProperty(QStringLiteral("plan"), QString()));
    read.activatedAt = node.findDatetimeProperty(QStringLiteral("activatedAt"), 0, settings);
    read.lastUpdate = node.findDatetimeProperty(QStringLiteral("lastUpdate"), 0, settings);
    const auto entries = node.findNodes(QStringLiteral("doneEntry"));
    for (const auto& entryNode : *entries) {
      const QString code = xmlUnescaped(entryNode->findStringProperty(QStringLiteral("exerciseCode"), QString()));
      if (code.isEmpty()) continue;
      auto entry = std::make_unique<TRiderPlanDoneEntry>();
      entry->exerciseCode = code;
      entry->exerciseFilename =
          xmlUnescaped(entryNode->findStringProperty(QStringLiteral("exerciseFilename"), QString()));
      entry->doneAt = entryNode->findDatetimeProperty(QStringLiteral("doneAt"), 0, settings);
      entry->planDuration = entryNode->findIntProperty(QStringLiteral("planDuration"), 0);
      entry->doneDuration = entryNode->findIntProperty(QStringLiteral("doneDuration"), 0);
      read.doneList.push_back(std::move(entry));
    }
  } catch (const std::exception&) {
    mlog::info(QStringLiteral("Can\u00B4t read info for ") + filename);
    return;
  }
  // Reached only after a complete read. The four fields are replaced, but the entries go after
  // those already in doneList: two in memory and three in the file make five.
  riderID = read.riderID;
  plan = read.plan;
  activatedAt = read.activatedAt;
  lastUpdate = read.lastUpdate;
  for (auto& entry : read.doneList) doneList.push_back(std::move(entry));
}
