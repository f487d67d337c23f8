/*
 * Declares a plain struct with Qt meta-object data but without QObject as a base.
 */
#include <QObject>

struct TUnits {
	Q_GADGET
};
