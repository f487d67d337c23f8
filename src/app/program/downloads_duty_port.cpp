/*
 * Passes the display worker's requests on to the downloads page. A list request first puts the
 * flag and the code box's present code into the duties' state, then runs the worker's list row,
 * which reaches the page through this port. Callbacks that are not set count as no code, no reset
 * or false.
 */
#include "app/program/downloads_duty_port.h"

#include "app/display/ride_duties.h"
#include "app/downloads/downloads_page.h"
#include "foundation/mlog.h"

void TDownloadsDutyPort::listRequested(TRideDuties& duties) {
  duties.state.showDownloadList = true;
  duties.state.showDownloadCode = code();
  duties.downloadList();
}

void TDownloadsDutyPort::displayDownloadList() {
  // The cloud-key panel lists the key's workouts again instead.
  if (page.mode() == TDownloadsMode::cloudDownload && !page.currentCloudKey().startsWith('q') &&
      !page.currentCloudKey().isEmpty())
    return page.btDownloadsDownloadFromCloudClick(false);
  // Reached in the other modes, and in cloud mode when the key is empty or starts with 'q'.
  mlog::info("start displayDownloadList");
  page.displayDownloadList();
  mlog::info("displayDownloadList: " + QString::number(page.model().rowCount() + 1));
}

int TDownloadsDutyPort::filterByCode(const QString& code) { return page.filterByCode(code); }

void TDownloadsDutyPort::explainContentTypes() { page.explainContentTypes(); }

void TDownloadsDutyPort::resetDownloadCode() {
  if (codePorts.reset) codePorts.reset();
}

bool TDownloadsDutyPort::eventRaceOpen() const { return codePorts.eventRaceOpen && codePorts.eventRaceOpen(); }

bool TDownloadsDutyPort::differentSports() const { return sportsDiffer && sportsDiffer(); }
