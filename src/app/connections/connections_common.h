#pragma once
// What the connection pages share: texts by number (the English text when the
// language file has none) and the names of their controls.

#include "foundation/translation.h"

#include <QString>

namespace connections_common {

inline QString tr(int id, const char* text) { return translation::get(id, QString::fromUtf8(text)); }

// The "connect for rider N" check box of a slot.
inline QString riderBox(int rider) { return "cbConnectionsRider" + QString::number(rider); }

}  // namespace connections_common
