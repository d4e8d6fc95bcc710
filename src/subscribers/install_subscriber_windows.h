// Creation of the subscriber windows and registration of the main window's subscriber commands.
#pragma once

namespace shell {
struct ShellContext;
}

namespace subscribers {

class TForm12;
class TForm5;
class TForm13;

// The windows, created once and parented to the main window.
struct SubscriberWindows {
    TForm12* editor;
    TForm5* card;
    TForm13* deletion;
};

// Creates the subscriber window, the card and the deletion dialog and registers the commands
// NewSubscriber (mode A), NewSubscriberInEntrance (mode B), EditSubscriber (mode C) and
// DeleteSubscriber. The card is opened by the main window's search (TForm5::openFor). The
// subscriber window's "+" buttons run the commands Tariffs and Benefits; its "Печать" runs
// Contract, when that command has a handler, for the subscriber it made current.
SubscriberWindows installSubscriberWindows(const shell::ShellContext& ctx);

} // namespace subscribers
