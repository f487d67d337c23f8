#pragma once
// The pipe to an ANT USB stick (ANTUSB2 or ANTUSB-m) through libusb: the
// first stick found, interface 0, its bulk endpoints.

#include "platform/ant/ant_transport.h"

#include <QtGlobal>

#include <array>

struct libusb_context;
struct libusb_device_handle;

class TLibusbAntTransport : public TAntTransport {
public:
  static constexpr quint16 kVendorId = 0x0FCF;
  // ANTUSB2 and ANTUSB-m; the older serial-bridge stick is not supported.
  static constexpr std::array<quint16, 2> kProductIds{0x1008, 0x1009};

  TLibusbAntTransport() = default;
  ~TLibusbAntTransport() override { close(); }
  TLibusbAntTransport(const TLibusbAntTransport&) = delete;
  TLibusbAntTransport& operator=(const TLibusbAntTransport&) = delete;

  bool open() override;
  void close() override;
  void write(const QByteArray& frame) override;
  QByteArray read(int timeoutMs) override;

private:
  libusb_context* context_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
  unsigned char endpointIn_ = 0, endpointOut_ = 0;
};
