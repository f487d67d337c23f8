/*
 * Gives the group session's ordinary join a set of race callbacks that read the race form each
 * time they are called, so a code or role changed there later still counts. The controller must
 * outlive this object.
 */
#include "app/group/race_session_join.h"

#include "app/group/event_form.h"
#include "app/group/group_session_controller.h"
#include "foundation/mlog.h"

TRaceSessionJoin::TRaceSessionJoin(TEventF& form, TGroupSessionController& controller, TRaceSessionJoinPorts ports)
    : form(form), controller(controller), ports(std::move(ports)) {
  TGroupJoinRaceHooks hooks;
  hooks.race = [this] {
    TGroupJoinRace race;
    // The default race goes back when there is no code or the role is negative; role 0 passes,
    // being the organizer's.
    if (this->form.eventRaceCode().isEmpty() || this->form.myRole() < 0) return race;
    race.code = this->form.eventRaceCode();
    race.role = this->form.myRole();
    race.sceneShown = this->ports.sceneShown && this->ports.sceneShown();
    return race;
  };
  hooks.joined = [this](int role) {
    mlog::info("Race session joined: " + this->form.eventRaceCode() + " (" + QString::number(role) + ")");
    if (role == 0) {
      if (this->ports.organizerJoined) this->ports.organizerJoined();
    } else if (this->ports.laneJoined) {
      this->ports.laneJoined();
    }
  };
  hooks.failed = [this](const QString& text) { this->form.raceJoinFailed(text); };
  controller.join().raceHooks = std::move(hooks);
}

// The hooks capture this object, so they are emptied before it goes; a later join would otherwise
// call into freed memory.
TRaceSessionJoin::~TRaceSessionJoin() { controller.join().raceHooks = {}; }

void TRaceSessionJoin::prepareGroupSession() {
  if (form.eventRaceCode().isEmpty()) return;
  mlog::info("prepareGroupSession for " + form.eventRaceCode());
  controller.prepareGroupSessionX(false);
}
