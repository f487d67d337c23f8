/*
 * Carries raw ANT frames over USB without looking into them: write sends one frame, read returns
 * whatever bytes arrived. open has to succeed before either is used, and both throw
 * std::runtime_error on a closed stick or a failed transfer, whereas open reports failure by
 * returning false. The class has no lock of its own.
 */
#include "platform/ant/libusb_ant_transport.h"

#include "foundation/mlog.h"

#include <libusb.h>

#include <stdexcept>
#include <string>

namespace {
constexpr unsigned kWriteTimeoutMs = 1000;
}

bool TLibusbAntTransport::open() {
  // A second call keeps the open stick. Past this point every failure after libusb has started
  // ends in close(), so the next attempt begins with nothing held.
  if (handle_ != nullptr) return true;
  if (libusb_init(&context_) != 0) {
    context_ = nullptr;
    mlog::connectionsError("ANT+: libusb could not be started");
    return false;
  }
  for (quint16 product : kProductIds) {
    handle_ = libusb_open_device_with_vid_pid(context_, kVendorId, product);
    if (handle_ != nullptr) break;
  }
  if (handle_ == nullptr) {
    mlog::connectionsInfo("ANT+: no ANT USB stick found");
    close();
    return false;
  }
  // Has to precede the claim, so that libusb can move a kernel driver out of the way.
  libusb_set_auto_detach_kernel_driver(handle_, 1);
  if (libusb_claim_interface(handle_, 0) != 0) {
    mlog::connectionsError("ANT+: the ANT USB stick is in use");
    close();
    return false;
  }
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(libusb_get_device(handle_), &config) == 0) {
    const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
    for (int i = 0; i < alt.bNumEndpoints; ++i) {
      const unsigned char address = alt.endpoint[i].bEndpointAddress;
      // The direction is the top bit of the address, as in 0x81 for input and 0x02 for output. The
      // last endpoint of each direction is kept.
      if ((address & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN)
        endpointIn_ = address;
      else
        endpointOut_ = address;
    }
    libusb_free_config_descriptor(config);
  }
  // Zero means that no such endpoint was seen or that the configuration could not be read.
  if (endpointIn_ == 0 || endpointOut_ == 0) {
    mlog::connectionsError("ANT+: the ANT USB stick offers no bulk endpoints");
    close();
    return false;
  }
  return true;
}

// May be called repeatedly or after a partial open, and the destructor relies on that. The handle
// goes before the context it belongs to.
void TLibusbAntTransport::close() {
  if (handle_ != nullptr) {
    libusb_release_interface(handle_, 0);
    libusb_close(handle_);
    handle_ = nullptr;
  }
  if (context_ != nullptr) {
    libusb_exit(context_);
    context_ = nullptr;
  }
  endpointIn_ = endpointOut_ = 0;
}

void TLibusbAntTransport::write(const QByteArray& frame) {
  if (handle_ == nullptr) throw std::runtime_error("ANT USB stick not open");
  // libusb takes a non-const buffer for both directions, so the frame is copied first.
  QByteArray bytes = frame;
  int sent = 0;
  const int rc = libusb_bulk_transfer(handle_, endpointOut_,
                                      reinterpret_cast<unsigned char*>(bytes.data()),
                                      int(bytes.size()), &sent, kWriteTimeoutMs);
  if (rc != 0 || sent != bytes.size())
    throw std::runtime_error(std::string("ANT write failed: ") + libusb_error_name(rc));
}

QByteArray TLibusbAntTransport::read(int timeoutMs) {
  if (handle_ == nullptr) throw std::runtime_error("ANT USB stick not open");
  unsigned char buffer[64];
  int received = 0;
  // libusb treats a timeout of 0 as no limit, so a timeoutMs of 0 blocks until data or an error
  // comes.
  const int rc = libusb_bulk_transfer(handle_, endpointIn_, buffer, sizeof buffer, &received,
                                      unsigned(timeoutMs));
  // Running out of time is not an error here: the caller gets the bytes that came in before it,
  // often none.
  if (rc == LIBUSB_ERROR_TIMEOUT) return QByteArray(reinterpret_cast<const char*>(buffer), received);
  if (rc != 0) throw std::runtime_error(std::string("ANT read failed: ") + libusb_error_name(rc));
  return QByteArray(reinterpret_cast<const char*>(buffer), received);
}
