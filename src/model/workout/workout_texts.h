#pragma once
// User-visible texts of the workout model: looked up by number with the
// English text as default.

#include <QString>

QString workoutText(int id, const QString& englishDefault);
