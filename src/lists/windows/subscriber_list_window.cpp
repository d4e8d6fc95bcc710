// The subscriber list SubscriberListWindow.
#include "lists/windows/subscriber_list_window.h"

#include "lists/core/list_filter.h"
#include "lists/core/list_statements.h"
#include "platform/db/dataset.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lists {

// Form number 33 keys the kept size, and Label1 is the name given to the count label the base
// creates.
SubscriberListWindow::SubscriberListWindow(const shell::ShellContext& context)
    : ListWindow(context, {QStringLiteral("TForm33"), QStringLiteral("Список абонентов"), 33,
                           QStringLiteral("DBGridEh2"), shell::GridColumns::subscriberList(),
                           QStringLiteral("Label1")}) {
    resize(862, 407);
    ui::DbGrid* list = grid();
    // Several rows can be selected, but editing reads only the current row.
    list->setMultiSelect(true);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* edit = new QAction(QStringLiteral("Редактировать абонента"), list);
    edit->setObjectName(QStringLiteral("N1"));
    auto* printAction = new QAction(QStringLiteral("Печать списка"), list);
    printAction->setObjectName(QStringLiteral("N2"));
    list->addAction(edit);
    list->addAction(printAction);

    m_tariff = new QLineEdit(this);
    m_tariff->setObjectName(QStringLiteral("Edit1"));
    auto* filterButton = new QPushButton(QStringLiteral("ОК"), this);
    filterButton->setObjectName(QStringLiteral("BitBtn1"));
    // Captioned "ОК" like the filter button; the "Распечатать" label on its grid row tells them
    // apart.
    auto* printButton = new QPushButton(QStringLiteral("ОК"), this);
    printButton->setObjectName(QStringLiteral("BitBtn2"));

    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto* strip = new QHBoxLayout;
    strip->addWidget(label(QStringLiteral("Label5"), QStringLiteral("Количество абонентов")));
    strip->addWidget(countLabel());
    strip->addStretch(1);
    auto* controls = new QGridLayout;
    controls->addWidget(label(QStringLiteral("Label2"), QStringLiteral("Значение тарифа")), 0, 0);
    controls->addWidget(m_tariff, 0, 1);
    controls->addWidget(filterButton, 0, 2);
    controls->addWidget(label(QStringLiteral("Label3"), QStringLiteral("Распечатать")), 1, 0);
    controls->addWidget(printButton, 1, 2);
    // The empty fourth column takes the spare width, so labels, field and buttons stay packed at
    // the left.
    controls->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(strip);
    layout->addLayout(controls);
    setDefaultButton(filterButton);

    connect(filterButton, &QPushButton::clicked, this, &SubscriberListWindow::applyFilter);
    connect(printButton, &QPushButton::clicked, this, &SubscriberListWindow::print);
    connect(printAction, &QAction::triggered, this, &SubscriberListWindow::print);
    connect(edit, &QAction::triggered, this, &SubscriberListWindow::editCurrentSubscriber);
}

QString SubscriberListWindow::firstStatement() const {
    // The first list orders by adres_rank, with the block, while the filter statements order by
    // adres_rank_bez_korpusa, so the order can change after the first filter.
    return SubscriberListStatements::kInitial;
}

void SubscriberListWindow::applyFilter() {
    // Blank text is checked before filterNumber, which would refuse empty text; here it instead
    // lists the whole register again.
    if (m_tariff->text().trimmed().isEmpty()) {
        ui::guarded(dialogs(), [this] { switchList(SubscriberListStatements::kAll); });
        return;
    }
    const std::optional<QString> value = filterNumber(m_tariff->text());
    if (!value) {
        refuseFilterValue();
        return;
    }
    ui::guarded(dialogs(), [&] {
        // Typed "150", only subscribers whose tariff value equals 150 exactly stay, since the
        // value is bound as a number rather than compared as text.
        switchList(SubscriberListStatements::kTariffValue, {{QStringLiteral("znachenie"), *value}});
    });
}

void SubscriberListWindow::print() {
    // No heading, a 10 mm margin on each side; both the button and the menu action print through
    // here.
    printGrid(QString(), QFont(), QFont(QStringLiteral("Times New Roman"), 9), 10);
}

} // namespace lists
