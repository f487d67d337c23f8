/*
 * Declares a scoped enum whose names Qt's meta-object system can look up at run time.
 */
#include <QObject>

namespace kinds {
Q_NAMESPACE
enum class EKind { Plain, Fancy };
Q_ENUM_NS(EKind)
}  // namespace kinds
