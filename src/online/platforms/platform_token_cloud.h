#pragma once
// The cloud's table of platform tokens, one row per e-mail address, as the
// platforms see it: written from the riders whose address is verified,
// read back into them. TMemoryTokenCloud keeps the rows in memory and
// stands in until the cloud client has its token table; tokens never reach
// the log.

#include <QMap>
#include <QString>

#include <mutex>

class TRider;
class TRiderList;

class IPlatformTokenCloud {
public:
  virtual ~IPlatformTokenCloud() = default;
  // The tokens of every verified rider, one row per address (any thread).
  virtual void writePlatformTokens(TRiderList& riders) = 0;
  // The rows of the verified riders' addresses into those riders; returns at
  // once, the riders are filled when the answer comes (main thread).
  virtual void readPlatformTokens(TRiderList& riders) = 0;
  // The address of the rider counts as verified.
  static bool verified(const TRider& rider);
};

class TMemoryTokenCloud : public IPlatformTokenCloud {
public:
  void writePlatformTokens(TRiderList& riders) override;
  void readPlatformTokens(TRiderList& riders) override;
  int rows() const;

private:
  mutable std::mutex mutex_;
  QMap<QString, QMap<QString, QString>> rows_;  // address -> field -> value
};
