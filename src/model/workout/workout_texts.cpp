/*
 * Gives back the English default as it came, whatever the number.
 */
#include "model/workout/workout_texts.h"

QString workoutText(int /*id*/, const QString& englishDefault) { return englishDefault; }
