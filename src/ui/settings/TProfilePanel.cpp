/*
 * Binds the panel's form to a profile: ShowProfile fills the controls, CollectProfile reads them
 * back, and every user change goes through Dirty, which emits changed (plus rulesChanged for rule
 * changes) unless loading_ is set. The file type tree is built from the groups in the store. Each
 * node carries its tick state in a data role with a matching icon, and the event filter flips it
 * when the icon is pressed or Space is hit. Group edits go to the store through dialogs, after
 * which the tree is rebuilt with its ticks kept. The include and exclude lists hold
 * marker-prefixed address filters, added through the menus on the Add buttons.
 */
#include "ui/settings/TProfilePanel.h"

#include "engine/documents/FileTypes.h"
#include "platform/MessageSink.h"
#include "profiles/TTKProfile.h"
#include "ui/settings/TdlgEditFileType.h"
#include "ui/settings/TdlgEditURLFilter.h"
#include "ui_TProfilePanel.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Data role holding a node's Tick value; a node without it reads as 0, NoTick.
constexpr int kTickRole = Qt::UserRole;
// A filter entry keeps the bytes it was read with until the user edits it.
constexpr int kBytesRole = Qt::UserRole + 1;

// Draws one 16x16 tick image. NoTick stays fully transparent. The other states get a box, filled
// grey for PartlyTicked. Every state but Unticked also gets a check mark, dark green for Ticked
// and grey for PartlyTicked.
QIcon TickImage(int tick) {
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    if (tick == TProfilePanel::NoTick)
        return QIcon(image);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(tick == TProfilePanel::PartlyTicked ? QColor(0xC8, 0xC8, 0xC8) : QColor(Qt::white));
    p.drawRect(QRectF(1.5, 1.5, 12, 12));
    if (tick != TProfilePanel::Unticked) {
        p.setPen(QPen(tick == TProfilePanel::Ticked ? QColor(0, 0x60, 0) : QColor(0x60, 0x60, 0x60), 2));
        p.drawPolyline(QPolygonF({QPointF(4, 7.5), QPointF(6.5, 10.5), QPointF(11.5, 4.5)}));
    }
    return QIcon(image);
}

const QIcon& TickIcon(int tick) {
    // The four images are drawn once, on first use, in Tick order, so the array index is the Tick
    // value.
    static const QIcon icons[] = {TickImage(0), TickImage(1), TickImage(2), TickImage(3)};
    // Out-of-range values are clamped: 7 shows the PartlyTicked image and -1 the NoTick one.
    return icons[qBound(0, tick, 3)];
}

// Prefers the stored bytes, so an entry read from a profile is written back unchanged even when it
// is not valid UTF-8 and would not survive a round trip through QString. Entries without stored
// bytes (added or edited ones) are saved as the UTF-8 of their text.
QByteArray EntryBytes(const QListWidgetItem* item) {
    const QVariant bytes = item->data(kBytesRole);
    return bytes.isValid() ? bytes.toByteArray() : item->text().toUtf8();
}

// Shows each entry as UTF-8 text and keeps its original bytes on the item for EntryBytes.
void FillList(QListWidget* list, const QList<QByteArray>& entries) {
    list->clear();
    for (const QByteArray& entry : entries) {
        auto* item = new QListWidgetItem(QString::fromUtf8(entry), list);
        item->setData(kBytesRole, entry);
    }
}

// Reads the entries back in display order, top to bottom.
QList<QByteArray> ListEntries(const QListWidget* list) {
    QList<QByteArray> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(EntryBytes(list->item(i)));
    return entries;
}

// Ticks the radio button for `value`; a value with no button leaves all of them unticked.
void TickRadio(const QList<QRadioButton*>& buttons, int value) {
    // Auto-exclusive radio buttons cannot all be unchecked, so exclusivity is lifted while
    // clearing them and restored after the one button is set.
    for (QRadioButton* b : buttons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
    }
    // The callers pass the directory, site and anywhere buttons in that order, so the index is 0
    // directory, 1 site, 2 anywhere.
    if (value >= 0 && value < buttons.size())
        buttons[value]->setChecked(true);
    for (QRadioButton* b : buttons)
        b->setAutoExclusive(true);
}

// The inverse of TickRadio's index for these buttons: site gives 1, directory 0, and anything
// else, including no checked button, gives 2.
quint8 RadioValue(QRadioButton* dir, QRadioButton* site) {
    if (site->isChecked())
        return 1;
    if (dir->isChecked())
        return 0;
    return 2;
}

} // namespace

TProfilePanel::TProfilePanel(RegistryStore& store, MessageSink& messages, QWidget* parent)
    : QWidget(parent), store_(store), messages_(messages), ui(std::make_unique<Ui::TProfilePanel>()) {
    ui->setupUi(this);
    // The buddy must be set before setPosition, so that the starting position 1 is written into
    // the levels box.
    ui->updownLevels->setBuddy(ui->edLevels);
    ui->updownLevels->setRange(1, 20);
    ui->updownLevels->setPosition(1);

    // Each Add button opens a menu with one action per marker. Every action captures its marker by
    // value, so the three actions add differently prefixed entries.
    pmiIncFilter_ = new QMenu(this);
    pmiIncFilter_->setObjectName("pmiIncFilter");
    pmiExFilter_ = new QMenu(this);
    pmiExFilter_->setObjectName("pmiExFilter");
    const QStringList markers = {"[AL]", "[PL]", "[RL]"};
    const QStringList incTexts = {"All links must contain...", "Page links must contain...",
                                  "Resource links must contain..."};
    const QStringList exTexts = {"All links must not contain...", "Page links must not contain...",
                                 "Resource links must not contain..."};
    for (int i = 0; i < 3; ++i) {
        const QString marker = markers[i];
        pmiIncFilter_->addAction(incTexts[i], this, [this, marker] {
            AddFilter(ui->lbInc, int(TdlgEditURLFilter::ListKind::Include), marker);
        });
        pmiExFilter_->addAction(exTexts[i], this, [this, marker] {
            AddFilter(ui->lbEx, int(TdlgEditURLFilter::ListKind::Exclude), marker);
        });
    }
    ui->btnIncAdd->setMenu(pmiIncFilter_);
    ui->btnExAdd->setMenu(pmiExFilter_);

    // Every control wired below, apart from the filter lists, changes the download rules, so they
    // all call Dirty(true).
    auto rules = [this] { Dirty(true); };
    connect(ui->cbUseStartPageTitle, &QCheckBox::toggled, this, rules);
    for (QRadioButton* b : {ui->rbPageOnly, ui->rbLevels, ui->rbAll, ui->rbPagesDir, ui->rbPagesSite,
                            ui->rbPagesAnywhere, ui->rbResDir, ui->rbResSite, ui->rbResAnywhere})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires for the button switched off as well as the one switched on; reacting
            // only to the latter makes one choice count as one change.
            if (on)
                Dirty(true);
        });
    connect(ui->updownLevels, &TUpDown::stepped, this, rules);
    connect(ui->cbAll, &QCheckBox::toggled, this, [this](bool on) {
        // With All ticked the tree's ticks do not apply, so the tree is disabled rather than
        // cleared, and its ticks come back when All is unticked.
        ui->tvFileTypes->setEnabled(!on);
        Dirty(true);
    });

    ui->tvFileTypes->setIconSize(QSize(16, 16));
    // Mouse presses arrive at the viewport and key presses at the tree itself, hence the two
    // filters.
    ui->tvFileTypes->viewport()->installEventFilter(this);
    ui->tvFileTypes->installEventFilter(this);
    connect(ui->tvFileTypes, &QTreeWidget::currentItemChanged, this, &TProfilePanel::UpdateFileTypeButtons);
    connect(ui->btnNew, &QPushButton::clicked, this, &TProfilePanel::NewFileType);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TProfilePanel::EditFileType);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TProfilePanel::DeleteFileType);

    for (QListWidget* list : {ui->lbInc, ui->lbEx})
        connect(list, &QListWidget::itemSelectionChanged, this, &TProfilePanel::UpdateFilterButtons);
    connect(ui->btnIncEdit, &QPushButton::clicked, this, [this] { EditFilter(ui->lbInc); });
    connect(ui->btnExEdit, &QPushButton::clicked, this, [this] { EditFilter(ui->lbEx); });
    connect(ui->btnIncRemove, &QPushButton::clicked, this, [this] { RemoveFilter(ui->lbInc); });
    connect(ui->btnExRemove, &QPushButton::clicked, this, [this] { RemoveFilter(ui->lbEx); });

    // Sets the buttons' starting state while nothing is current or selected yet.
    UpdateFileTypeButtons();
    UpdateFilterButtons();
}

TProfilePanel::~TProfilePanel() = default;

// Returns the host widget of a section so another editor can move it; a value outside the enum
// gives nullptr.
QWidget* TProfilePanel::section(Section which) const {
    switch (which) {
    case Section::Rename:
        return ui->sectionRename;
    case Section::FileTypes:
        return ui->sectionFileTypes;
    case Section::Links:
        return ui->sectionLinks;
    case Section::Filters:
        return ui->sectionFilters;
    }
    return nullptr;
}

void TProfilePanel::Dirty(bool rules) {
    // Changes made while loading are the program's own and raise neither signal.
    if (loading_)
        return;
    emit changed();
    if (rules)
        emit rulesChanged();
}

void TProfilePanel::ShowProfile(const TTKProfile& profile) {
    // loading_ is set for the whole fill, so the controls' signals reach Dirty silently. It is
    // cleared at the end rather than restored.
    loading_ = true;
    ui->cbUseStartPageTitle->setChecked(profile.UseStartPageTitle);
    FillFileTypeTree(profile.FileTypes);
    FillList(ui->lbInc, profile.URLFiltersInclude);
    FillList(ui->lbEx, profile.URLFiltersExclude);
    // Depth -1 means all levels and 0 the page only; for these two the levels box keeps whatever
    // text it had.
    if (profile.Depth == -1) {
        ui->rbAll->setChecked(true);
    } else if (profile.Depth == 0) {
        ui->rbPageOnly->setChecked(true);
    } else {
        // Any other number is shown as it is, even one below zero written by hand.
        ui->edLevels->setText(QString::number(profile.Depth));
        ui->rbLevels->setChecked(true);
    }
    // Locations are stored as 0 directory, 1 site, 2 anywhere, matching the button order here and
    // RadioValue's result.
    TickRadio({ui->rbPagesDir, ui->rbPagesSite, ui->rbPagesAnywhere}, profile.PageLocation);
    TickRadio({ui->rbResDir, ui->rbResSite, ui->rbResAnywhere}, profile.ResourceLocation);
    UpdateFilterButtons();
    loading_ = false;
}

void TProfilePanel::CollectProfile(TTKProfile& profile) const {
    // The levels box is read as it stands. Text that is not a number gives 0 through
    // QString::toInt, so "abc" stores Depth 0, which ShowProfile shows as page only.
    if (ui->rbAll->isChecked())
        profile.Depth = -1;
    else if (ui->rbPageOnly->isChecked())
        profile.Depth = 0;
    else
        profile.Depth = ui->edLevels->text().trimmed().toInt();
    // An empty list stands for All; FillFileTypeTree ticks All exactly when the list is empty, so
    // the two agree.
    profile.FileTypes.clear();
    if (!ui->cbAll->isChecked())
        profile.FileTypes = TickedFileTypes();
    profile.PageLocation = RadioValue(ui->rbPagesDir, ui->rbPagesSite);
    profile.ResourceLocation = RadioValue(ui->rbResDir, ui->rbResSite);
    profile.UseStartPageTitle = ui->cbUseStartPageTitle->isChecked();
    profile.URLFiltersExclude = ListEntries(ui->lbEx);
    profile.URLFiltersInclude = ListEntries(ui->lbInc);
}

// -- file type tree --

void TProfilePanel::FillFileTypeTree(const QList<QByteArray>& ticked) {
    // The caller's flag is saved and restored. A call from ShowProfile therefore stays inside its
    // loading span, while a standalone call still keeps the cbAll toggle below silent.
    const bool wasLoading = loading_;
    loading_ = true;
    QStringList tickedTexts;
    for (const QByteArray& t : ticked)
        tickedTexts.append(QString::fromUtf8(t));
    QTreeWidget* tree = ui->tvFileTypes;
    tree->clear();
    const QStringList names = GetGroupNames(store_);
    // Names and extension strings are parallel lists from the store; a name with no matching
    // string gets an empty one.
    const QStringList data = GetGroupExtensions(store_);
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* group = new QTreeWidgetItem(tree, {names[i]});
        // A stored string such as ".gif;.jpg;" splits into .gif, .jpg and an empty tail. An empty
        // string yields a single empty piece, so its group gets no children.
        QStringList extensions = data.value(i).split(';');
        extensions.removeLast(); // the text after the last ";" is no extension
        for (const QString& extension : extensions) {
            auto* child = new QTreeWidgetItem(group, {extension});
            // Matching ignores case, so a stored ".GIF" ticks ".gif"; a ticked entry with no node
            // in the tree has nothing to tick.
            SetTick(child, tickedTexts.contains(extension, Qt::CaseInsensitive) ? Ticked : Unticked);
        }
        // The group's state is derived from its children only after all of them are added.
        UpdateGroupTick(group);
    }
    ui->cbAll->setChecked(ticked.isEmpty());
    // Set explicitly, because cbAll's toggled handler runs only when the checked state actually
    // changes.
    tree->setEnabled(!ui->cbAll->isChecked());
    UpdateFileTypeButtons();
    loading_ = wasLoading;
}

// Collects only children (extensions), group by group, as the UTF-8 of their text. Ticks still
// count while All is ticked, which is why CollectProfile checks All itself.
QList<QByteArray> TProfilePanel::TickedFileTypes() const {
    QList<QByteArray> ticked;
    const QTreeWidget* tree = ui->tvFileTypes;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c)
            if (TickOf(group->child(c)) == Ticked)
                ticked.append(group->child(c)->text(0).toUtf8());
    }
    return ticked;
}

// A node without the role reads as 0, NoTick.
int TProfilePanel::TickOf(const QTreeWidgetItem* node) { return node->data(0, kTickRole).toInt(); }

// The role and the icon are set together, so what is drawn matches what TickOf returns.
void TProfilePanel::SetTick(QTreeWidgetItem* node, int tick) {
    node->setData(0, kTickRole, tick);
    node->setIcon(0, TickIcon(tick));
}

void TProfilePanel::UpdateGroupTick(QTreeWidgetItem* group) {
    // Counts the fully ticked children: 1 of 3 gives PartlyTicked, 3 of 3 Ticked, 0 Unticked, and
    // a group with no children shows no tick.
    int ticked = 0;
    for (int c = 0; c < group->childCount(); ++c)
        ticked += TickOf(group->child(c)) == Ticked;
    if (group->childCount() == 0)
        SetTick(group, NoTick);
    else if (ticked == 0)
        SetTick(group, Unticked);
    else if (ticked == group->childCount())
        SetTick(group, Ticked);
    else
        SetTick(group, PartlyTicked);
}

void TProfilePanel::ToggleTick(QTreeWidgetItem* node) {
    // A group without extensions has nothing to tick.
    if (!node || TickOf(node) == NoTick)
        return;
    // Only Unticked becomes Ticked; Ticked and PartlyTicked both become Unticked, so pressing a
    // partly ticked group clears all its children.
    const int tick = TickOf(node) == Unticked ? Ticked : Unticked;
    SetTick(node, tick);
    // An extension refreshes its group's summary, while a group pushes its new state onto every
    // child.
    if (QTreeWidgetItem* group = node->parent()) {
        UpdateGroupTick(group);
    } else {
        for (int c = 0; c < node->childCount(); ++c)
            SetTick(node->child(c), tick);
    }
    Dirty(true);
}

bool TProfilePanel::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* tree = ui->tvFileTypes;
    // The press is not consumed, so the tree still selects the node as usual.
    if (watched == tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QTreeWidgetItem* node = tree->itemAt(at)) {
            // The tick image is the first thing in the node's cell.
            const QRect cell = tree->visualItemRect(node);
            // The hot area runs from the cell's left edge across the icon width plus 6 pixels,
            // which is 22 pixels with the 16-pixel icons.
            if (at.x() >= cell.left() && at.x() < cell.left() + tree->iconSize().width() + 6)
                ToggleTick(node);
        }
    } else if (watched == tree && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Space is consumed even when there is no current item, so the tree itself never acts on
        // it.
        ToggleTick(tree->currentItem());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TProfilePanel::IsProtectedNode(const QString& text) {
    // Matching is exact and case sensitive, and applies to groups and extensions alike: an
    // extension ".gif" is kept under any group, while ".GIF" is not.
    static const QStringList kept = {"HTML", ".htm", ".html", ".shtm", ".shtml", ".asp", "Images", ".gif",
                                     ".jpg", ".jpeg"};
    return kept.contains(text);
}

void TProfilePanel::UpdateFileTypeButtons() {
    QTreeWidgetItem* node = ui->tvFileTypes->currentItem();
    ui->btnEdit->setEnabled(node != nullptr);
    // Edit works on any node, and a child edits its group; Delete is refused for protected names.
    ui->btnDelete->setEnabled(node != nullptr && !IsProtectedNode(node->text(0)));
}

void TProfilePanel::RebuildKeepingTicks() {
    // FillFileTypeTree resets All from the ticks, so the user's choice is read first.
    const bool all = ui->cbAll->isChecked();
    // Ticks are read from the old tree before it is cleared; ticks on extensions that no longer
    // exist are lost.
    FillFileTypeTree(TickedFileTypes());
    // The rebuild keeps the user's choice of "All" as it was.
    const bool wasLoading = loading_;
    // loading_ keeps the restored All from counting as a user change, while its toggled handler
    // still sets the tree's enabled state.
    loading_ = true;
    ui->cbAll->setChecked(all);
    loading_ = wasLoading;
}

void TProfilePanel::NewFileType() {
    TdlgEditFileType dialog(store_, this);
    // On OK the dialog has already written the store, so only the tree is rebuilt; the profile is
    // not marked changed.
    if (runDialog_(dialog) == QDialog::Accepted)
        RebuildKeepingTicks();
}

void TProfilePanel::EditFileType() {
    QTreeWidgetItem* node = ui->tvFileTypes->currentItem();
    if (!node)
        return;
    // A selected extension edits the group it belongs to.
    QTreeWidgetItem* group = node->parent() ? node->parent() : node;
    TdlgEditFileType dialog(store_, this);
    dialog.EditGroup(group->text(0));
    if (runDialog_(dialog) == QDialog::Accepted)
        RebuildKeepingTicks();
}

void TProfilePanel::DeleteFileType() {
    QTreeWidgetItem* node = ui->tvFileTypes->currentItem();
    // Protected names are refused here as well as by the disabled button.
    if (!node || IsProtectedNode(node->text(0)))
        return;
    // A child node is an extension removed from its group, while a top-level node deletes the
    // whole group; either needs the user's confirmation first.
    if (QTreeWidgetItem* group = node->parent()) {
        if (!messages_.confirm("Are you sure you want to delete the " + node->text(0) + " file type?"))
            return;
        RemoveExtension(store_, group->text(0), node->text(0));
    } else {
        if (!messages_.confirm("Are you sure you want to delete the " + node->text(0) + " file type group?"))
            return;
        DeleteGroup(store_, node->text(0));
    }
    RebuildKeepingTicks();
}

// -- address filters --

void TProfilePanel::AddFilter(QListWidget* list, int kind, const QString& marker) {
    TdlgEditURLFilter dialog(this);
    dialog.Prepare(TdlgEditURLFilter::ListKind(kind), marker);
    if (runDialog_(dialog) != QDialog::Accepted)
        return;
    // The entry is the marker followed by the dialog's text, so "[PL]" and "news" give "[PL]news".
    // It carries no stored bytes and is therefore saved as UTF-8.
    list->addItem(marker + dialog.FilterText());
    UpdateFilterButtons();
    Dirty(true);
}

void TProfilePanel::EditFilter(QListWidget* list) {
    QListWidgetItem* item = list->currentItem();
    // The current item must also be selected, matching the Edit button, which is enabled only
    // while the list has a selection.
    if (!item || !item->isSelected())
        return;
    // Editing is offered only when some entry of the list carries a marker.
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    const QString whole = texts.join("\r\n");
    QString marker;
    // The first of [AL], [PL], [RL] found anywhere in the joined list wins, whichever row is
    // edited: rows "[RL]a" and "[PL]b" give [PL] for both.
    for (const char* m : {"[AL]", "[PL]", "[RL]"})
        if (marker.isEmpty() && whole.contains(QLatin1String(m)))
            marker = QLatin1String(m);
    if (marker.isEmpty())
        return;
    TdlgEditURLFilter dialog(this);
    dialog.Prepare(TdlgEditURLFilter::ListKind::None, marker);
    dialog.SetFilterText(item->text());
    if (runDialog_(dialog) != QDialog::Accepted)
        return;
    // The dialog's text replaces the entry as returned. Dropping the stored bytes makes the edited
    // text save as UTF-8.
    item->setText(dialog.FilterText());
    item->setData(kBytesRole, QVariant());
    Dirty(false);
}

void TProfilePanel::RemoveFilter(QListWidget* list) {
    QListWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    // Deleting a QListWidgetItem takes it out of its list.
    delete item;
    // Leaves no row selected, so Edit and Remove are switched off below.
    list->clearSelection();
    UpdateFilterButtons();
    Dirty(false);
}

void TProfilePanel::UpdateFilterButtons() {
    // Each list's Edit and Remove buttons follow that list's own selection.
    const bool inc = !ui->lbInc->selectedItems().isEmpty();
    const bool ex = !ui->lbEx->selectedItems().isEmpty();
    ui->btnIncEdit->setEnabled(inc);
    ui->btnIncRemove->setEnabled(inc);
    ui->btnExEdit->setEnabled(ex);
    ui->btnExRemove->setEnabled(ex);
}
