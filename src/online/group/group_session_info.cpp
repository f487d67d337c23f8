/*
 * Holds the latest session snapshot and the session code behind one lock. A change never touches a
 * published model: it copies the model, alters the copy and swaps the pointer, so readers can go
 * on using the one they hold.
 */
#include "online/group/group_session_info.h"

TGroupSessionInfo::TGroupSessionInfo() : model_(std::make_shared<TGroupSessionModel>()) {}

std::shared_ptr<const TGroupSessionModel> TGroupSessionInfo::model() const {
  std::lock_guard guard(lock_);
  return model_;
}

void TGroupSessionInfo::publish(std::shared_ptr<const TGroupSessionModel> model) {
  // Null becomes an empty model, which keeps model() from ever returning null.
  if (!model) model = std::make_shared<TGroupSessionModel>();
  std::lock_guard guard(lock_);
  model_ = std::move(model);
}

// Does nothing without a host entity. The host entity is copied as well, since readers may still
// hold the old one.
void TGroupSessionInfo::setHostSessionStatus(int sessionStatus) {
  std::lock_guard guard(lock_);
  if (!model_->hostEntity) return;
  auto next = std::make_shared<TGroupSessionModel>(*model_);
  auto host = std::make_shared<TGroupSessionEntity>(*model_->hostEntity);
  host->sessionStatus = sessionStatus;
  // The host's entity is a local rider's own when the host rides here.
  if (next->rider1Entity == next->hostEntity) next->rider1Entity = host;
  if (next->rider2Entity == next->hostEntity) next->rider2Entity = host;
  next->hostEntity = std::move(host);
  model_ = std::move(next);
}

void TGroupSessionInfo::setEntities(std::shared_ptr<TGroupSessionEntity> rider1,
                                    std::shared_ptr<TGroupSessionEntity> rider2,
                                    std::shared_ptr<TGroupSessionEntity> host) {
  std::lock_guard guard(lock_);
  auto next = std::make_shared<TGroupSessionModel>(*model_);
  // The IDs are read before the pointers are moved away; a missing entity gets -1. The grid is
  // kept.
  next->rider1ID = rider1 ? rider1->ID : -1;
  next->rider2ID = rider2 ? rider2->ID : -1;
  next->hostID = host ? host->ID : -1;
  next->rider1Entity = std::move(rider1);
  next->rider2Entity = std::move(rider2);
  next->hostEntity = std::move(host);
  model_ = std::move(next);
}

QString TGroupSessionInfo::sessionCode() const {
  std::lock_guard guard(lock_);
  return sessionCode_;
}

void TGroupSessionInfo::setSessionCode(const QString& code) {
  std::lock_guard guard(lock_);
  sessionCode_ = code;
}
