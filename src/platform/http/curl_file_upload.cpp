/*
 * Sends one local file with a libcurl easy handle and blocks until the transfer has ended. libcurl
 * pulls the data from the open file through a read callback, so the file is not loaded whole.
 * Failures come back as text in the result, not as exceptions.
 */
#include "platform/http/curl_file_upload.h"

#include <QFile>

#include <curl/curl.h>

#include <mutex>

namespace {

// Returning 0 at the end of the file tells curl that the data is complete; a read error aborts the
// transfer instead, so it can't pass for a normal end.
size_t readUploadChunk(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<QFile*>(user);
  const qint64 n = source->read(buffer, qint64(size * count));
  return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

}  // namespace

TFileUploadResult curlUploadFile(const TFileUpload& upload) {
  // curl_global_init is not thread-safe; the first upload may come from any worker.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  TFileUploadResult result;
  QFile source(upload.localFile);
  if (!source.open(QIODevice::ReadOnly)) {
    result.error = "cannot read " + upload.localFile;
    return result;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "no transfer";
    return result;
  }
  const QByteArray url = upload.url.toUtf8();
  const QByteArray user = upload.user.toUtf8(), password = upload.password.toUtf8();
  // curl writes its detailed error text here during the transfer, so the buffer must outlive the
  // handle. It stays empty if curl has no details, and the general text for the code is used then.
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUploadChunk);
  curl_easy_setopt(curl, CURLOPT_READDATA, &source);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(source.size()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // FTPS when the site offers it; plain FTP stays possible for a local site.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  const CURLcode code = curl_easy_perform(curl);
  // Has to be read before the cleanup frees the handle; it is 0 if no server reply arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    result.error = QString::fromUtf8(*message ? message : curl_easy_strerror(code));
    return result;
  }
  result.ok = true;
  return result;
}
