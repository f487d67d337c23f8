#pragma once
// The program's HTTP client on libcurl (IHttpFetch): http and https only,
// redirects followed over https only, credentials kept to their own host,
// status checked, the body written only for a success.

#include "foundation/http_fetch.h"

class THttpFetch : public IHttpFetch {
public:
  using IHttpFetch::get;
  THttpFetchResult get(const QString& url, QIODevice& sink,
                       const THttpFetchOptions& options) override;
};
