// Creation of the subscriber windows and registration of the main window's subscriber commands.
#pragma once

#include "shell/base/window_on_demand.h"
#include "subscribers/windows/subscriber_window.h"

namespace subscribers {

class SubscriberCard;
class SubscriberDeleteDialog;

// The windows, each made when first asked for and parented to the main window.
struct SubscriberWindows {
    shell::OnDemand<SubscriberWindow> editor;
    shell::OnDemand<SubscriberCard> card;
    shell::OnDemand<SubscriberDeleteDialog> deletion;
};

// Makes the subscriber window, the card and the deletion dialog on demand and registers the commands
// NewSubscriber (mode A), NewSubscriberInEntrance (mode B), EditSubscriber (mode C) and
// DeleteSubscriber. The card is opened by the main window's search (SubscriberCard::openFor). The
// subscriber window's "+" buttons run the commands Tariffs and Benefits; its "Печать" prints the
// contract through the link (off without one).
SubscriberWindows installSubscriberWindows(const shell::ShellContext& ctx, ContractPrint printContract = {});

} // namespace subscribers
