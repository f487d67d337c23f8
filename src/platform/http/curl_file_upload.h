#pragma once
// One file sent over libcurl to an ftp:// (FTPS when the site offers it) or
// https:// address: the network module's upload. Blocking.

#include "platform/modules/net_module.h"

TFileUploadResult curlUploadFile(const TFileUpload& upload);
