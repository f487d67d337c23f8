#pragma once
// A base header that reaches up into the platform and the widgets.
#include "foundation/mlog.h"
#include "platform/mail/curl_mail_transport.h"
#  include <ui/status_form.h>
