/*
 * Each modeless window operation first asks the host through EnterOperation and does nothing when
 * refused. Otherwise it updates the visible flag in the shared record and appends an event text
 * that tests read back. Only Show and Hide change state. The other operations just record their
 * event.
 */
#include "DG/ModelessBase.hpp"

#include <string>

#include "Host/detail/Host.hpp"

namespace DG {

void ModelessBase::Show(short refDialogId) {
    if (vhost::EnterOperation("DG::ModelessBase::Show") != NoError) return;
    MutableRecord().visible = true;
    // The event carries the id, e.g. "show 5". Showing again logs again.
    AddEvent("show " + std::to_string(refDialogId));
}

void ModelessBase::Hide() {
    if (vhost::EnterOperation("DG::ModelessBase::Hide") != NoError) return;
    MutableRecord().visible = false;
    AddEvent("hide");
}

void ModelessBase::Activate() {
    if (vhost::EnterOperation("DG::ModelessBase::Activate") != NoError) return;
    AddEvent("activate");
}

void ModelessBase::BringToFront() {
    if (vhost::EnterOperation("DG::ModelessBase::BringToFront") != NoError) return;
    AddEvent("bring to front");
}

void ModelessBase::BeginEventProcessing() {
    if (vhost::EnterOperation("DG::ModelessBase::BeginEventProcessing") != NoError) return;
    AddEvent("begin event processing");
}

void ModelessBase::EndEventProcessing() {
    if (vhost::EnterOperation("DG::ModelessBase::EndEventProcessing") != NoError) return;
    AddEvent("end event processing");
}

void ModelessBase::CloseAccepted() {
    // The check keeps an already hidden window from logging a second "hide".
    if (IsVisible()) Hide();
}

}  // namespace DG
