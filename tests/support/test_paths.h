#pragma once
// Where tests find the repository and the shared validation data (schemas and
// real sample files written by others).

#include <QString>
#include <QtGlobal>

inline QString sharedDir() { return qEnvironmentVariable("SPINDORA_SHARED_DIR"); }
inline QString validationFile(const QString& relative) {
  return sharedDir() + "/validation/" + relative;
}
inline QString sourceDir() { return qEnvironmentVariable("SPINDORA_SOURCE_DIR"); }
