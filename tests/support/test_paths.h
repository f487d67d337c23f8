#pragma once
// Where tests find the repository and the shared validation data (schemas and
// real sample files written by others). The build names both; the environment
// variables SPINDORA_SHARED_DIR and SPINDORA_SOURCE_DIR override them.

#include <QString>
#include <QtGlobal>

inline QString sharedDir() {
  return qEnvironmentVariable("SPINDORA_SHARED_DIR", QStringLiteral(SPINDORA_SHARED_DIR_DEFAULT));
}
inline QString validationFile(const QString& relative) {
  return sharedDir() + "/validation/" + relative;
}
inline QString sourceDir() {
  return qEnvironmentVariable("SPINDORA_SOURCE_DIR", QStringLiteral(SPINDORA_SOURCE_DIR_DEFAULT));
}
