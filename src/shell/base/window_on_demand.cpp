// The list of the windows made on demand.
#include "shell/base/window_on_demand.h"

namespace shell {

WindowsOnDemand& WindowsOnDemand::of(CommandRegistry& commands) {
    auto* list = commands.findChild<WindowsOnDemand*>(QString(), Qt::FindDirectChildrenOnly);
    return list ? *list : *new WindowsOnDemand(&commands);
}

QStringList WindowsOnDemand::made() const {
    QStringList names;
    for (const Entry& e : m_entries)
        if (e.existing())
            names << e.name;
    return names;
}

} // namespace shell
