// A folder the app folders' order does not name.
#include "app/shell/answer_router.h"
