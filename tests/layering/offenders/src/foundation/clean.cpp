// A base file that keeps to the base.
#include "foundation/mlog.h"
#include <QString>
