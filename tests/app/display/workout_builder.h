/*
 * Builds a workout step by step in memory. A new sequence goes to the end of the list and legs
 * join the last one, so the order of calls is the order of the workout. The caller may move the
 * finished exercise out.
 */
#pragma once
// Small workouts for the display tests, built in code.

#include "model/workout/exercise.h"
#include "model/workout/gpx_list.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"

#include <memory>

struct TWorkoutBuilder {
  std::unique_ptr<TExercise> exercise = std::make_unique<TExercise>();

  TWorkoutBuilder() { exercise->maxLevelRatioDisplay = 100; }

  TSequence& sequence(int loops = 1) {
    auto seq = std::make_unique<TSequence>();
    seq->loops = loops;
    seq->name = "Seq";
    exercise->sequenceList.push_back(std::move(seq));
    return *exercise->sequenceList.back();
  }
  TLeg& leg(int duration, int ratio, TLegLevel level = TLegLevel::M, int ratioEnd = -1) {
    // A leg without a sequence gets one with a single loop.
    if (exercise->sequenceList.empty()) sequence();
    auto leg = std::make_unique<TLeg>();
    leg->duration = duration;
    leg->levelRatio = ratio;
    leg->levelRatioEnd = ratioEnd;
    leg->legLevel = level;
    exercise->sequenceList.back()->legList.push_back(std::move(leg));
    return *exercise->sequenceList.back()->legList.back();
  }
  // A route sequence of steps of equal seconds and the given gradients.
  TSequence& route(const std::vector<double>& gradients, double stepSeconds, int loops = 1) {
    TSequence& seq = sequence(loops);
    seq.gpxFilename = "route.gpx";
    seq.gpxList = std::make_unique<TGPXList>();
    double height = 0;
    for (double g : gradients) {
      auto step = std::make_unique<TGPXData>();
      step->gradient = g;
      // The height before this step's own gradient is added: 3.5, 1, 2 give 0, 3.5, 4.5, and 6.5
      // in total.
      step->height = height;
      step->sec = stepSeconds;
      height += g;
      seq.gpxList->push_back(std::move(step));
    }
    seq.gpxList->diffHeight = height;
    // Lands in seq, still the last sequence; three steps of 10 s make 20 s.
    leg(static_cast<int>(stepSeconds * (gradients.size() - 1)), 50);
    return seq;
  }
};
