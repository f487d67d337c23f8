#include "app/editor/view/editor_page.h"
