#pragma once
// The display worker's downloads port on the downloads page: the list shown
// afresh (the cloud-key panel lists its key again instead), filtered to the
// start page's content code ("metro", "music", "video") with each row's
// content type told under it, and the code given back to the code box.

#include "app/display/ride_duty_ports.h"

#include <QString>

#include <functional>

class TDownloadsPage;
class TRideDuties;

// The start page's code box, made after the page: the content code it
// hands over, its reset, and whether an event form with a race code is open.
struct TDownloadCodePorts {
  std::function<QString()> code;
  std::function<void()> reset;
  std::function<bool()> eventRaceOpen;
};

class TDownloadsDutyPort : public IDownloadPort {
public:
  TDownloadsDutyPort(TDownloadsPage& page, std::function<bool()> differentSports)
      : page(page), sportsDiffer(std::move(differentSports)) {}

  // Empty ports: no code (the box goes before the page).
  void setCodePorts(TDownloadCodePorts ports) { codePorts = std::move(ports); }
  QString code() const { return codePorts.code ? codePorts.code() : QString(); }
  // The download engine asks for the list: the worker's row runs with the
  // code the box holds now.
  void listRequested(TRideDuties& duties);

  void displayDownloadList() override;
  int filterByCode(const QString& code) override;
  void explainContentTypes() override;
  void resetDownloadCode() override;
  bool eventRaceOpen() const override;
  bool differentSports() const override;

private:
  TDownloadsPage& page;
  std::function<bool()> sportsDiffer;
  TDownloadCodePorts codePorts;
};
