#pragma once
// The computer's name as the cloud rows and the group sessions show it: the
// configuration's "ComputerName" when set, so that two installations on one
// machine stay apart; else the host's name; "?" when it cannot be told.

#include "foundation/config_list.h"
#include "foundation/string_utils.h"

#include <QString>

#include <exception>

inline QString installationComputerName(const TConfigList& config) {
  const QString configured = config.getStringValue("ComputerName", "", false).trimmed();
  if (!configured.isEmpty()) return configured;
  try {
    return TStringUtils::getComputerName();
  } catch (const std::exception&) {
    return QStringLiteral("?");
  }
}
