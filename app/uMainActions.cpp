/*
 * Keeps one QAction per registered command name in a map, and builds menus from nested entry
 * declarations that refer to actions by that name. Add creates each action on the window. Its
 * trigger runs the command only when the document is not busy (or the action may run while busy)
 * and its enable rule still holds, then calls NotifyState. UpdateActions re-evaluates every stored
 * enable, caption and check rule, then enables each shared-rule submenu from its items. It runs on
 * each StateChanged, whenever a filled menu is about to show, and after each rule setter and menu
 * build. Menus must be built after the modules have registered, because Fill only places entries
 * whose action already exists.
 */
#include "app/uMainActions.h"

#include "app/uScDocument.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

// One menu entry: an action name, "-" for a separator, or a grouping action with
// its caption and items (a submenu).
struct TMainActions::TMenuDef {
    const char* Name;
    const char* Caption = nullptr;
    // A non-empty Items list makes the entry a submenu; with Items empty the entry stands for the
    // registered action of the same name.
    std::vector<TMenuDef> Items = {};
    // Grouping actions whose enabling follows their items (any item enabled).
    bool SharesRule = false;
};

namespace {

using TDef = std::vector<TMainActions::TMenuDef>;

} // namespace

// The calls run in this order; because Add keeps the first action of a name, an earlier module
// wins a name that two modules register.
void RegisterActionModules(TMainActions& actions, TMainFrm& frm)
{
    RegisterWindowActions(actions, frm);
    RegisterFileActions(actions, frm);
    // One line per module that brings its own commands:
    RegisterGridEditActions(actions, frm);
    RegisterBitmapActions(actions, frm);
    RegisterDialogActions(actions, frm);
}

TMainActions::TMainActions(TScDocument& doc, QWidget* window)
    : QObject(window), FDoc(doc), FWindow(window)
{
    connect(&FDoc, &TScDocument::StateChanged, this, &TMainActions::UpdateActions);
}

QAction* TMainActions::Add(const TActionDef& def)
{
    // Looking the name up first keeps a second QAction out of FEntries and the window, so the
    // first registration's shortcut, handler and rule stay in effect.
    if (QAction* existing = Action(def.Name))
        return existing;
    auto* action = new QAction(def.Caption, FWindow);
    action->setObjectName(def.Name);
    action->setShortcut(def.Shortcut);
    // WindowShortcut, together with adding the action to the window itself, lets the shortcut fire
    // while focus is in any child of the window, not only inside an open menu.
    action->setShortcutContext(Qt::WindowShortcut);
    action->setCheckable(def.Checkable);
    FWindow->addAction(action);
    // The lambda captures copies of the document pointer, handler, rule and flag, not def, which
    // is a reference that need not outlive Add.
    TScDocument* doc = &FDoc;
    const auto execute = def.Execute;
    const bool runsWhileBusy = def.RunsWhileBusy;
    const auto enabled = def.Enabled;
    connect(action, &QAction::triggered, this, [doc, execute, runsWhileBusy, enabled] {
        if (!execute || (doc->Busy() && !runsWhileBusy))
            return;
        // The rule is evaluated again: a shortcut may fire before the next update.
        if (enabled && !enabled())
            return;
        execute();
        doc->NotifyState();
    });
    // Caption and check rules start empty and are filled in later by SetCaptionRule and
    // SetCheckRule.
    FEntries[def.Name] = TEntry{action, def.Enabled, {}, {}};
    // The enabled state is set at once, so it is right even before the first UpdateActions.
    action->setEnabled(!def.Enabled || def.Enabled());
    return action;
}

QAction* TMainActions::Action(const QString& name) const
{
    const auto it = FEntries.find(name);
    return it == FEntries.end() ? nullptr : it->second.Action;
}

void TMainActions::SetCaptionRule(const QString& name, std::function<QString()> caption)
{
    // An unknown name is ignored, yet UpdateActions still runs over all entries.
    const auto it = FEntries.find(name);
    if (it != FEntries.end())
        it->second.Caption = std::move(caption);
    UpdateActions();
}

void TMainActions::SetCheckRule(const QString& name, std::function<bool()> checked)
{
    const auto it = FEntries.find(name);
    if (it != FEntries.end())
        it->second.Checked = std::move(checked);
    UpdateActions();
}

void TMainActions::UpdateActions()
{
    for (auto& [name, entry] : FEntries) {
        entry.Action->setEnabled(!entry.Enabled || entry.Enabled());
        if (entry.Caption)
            entry.Action->setText(entry.Caption());
        if (entry.Checked)
            entry.Action->setChecked(entry.Checked());
    }
    // Submenus are handled after the entries so that their items' enabled states are already
    // current; for example, EditAlign with EditAlignH disabled and EditAlignV enabled ends up
    // enabled.
    for (const TSubmenu& sub : FSubmenus) {
        if (!sub.Group)
            continue;
        bool any = false;
        for (QAction* item : sub.Menu->actions())
            any = any || (!item->isSeparator() && item->isEnabled());
        sub.Group->setEnabled(any);
    }
}

void TMainActions::Fill(QMenu* menu, const std::vector<TMenuDef>& items)
{
    // Each filled menu, submenus included, re-evaluates all rules just before it opens, so
    // captions and enabling are current even without a state change.
    connect(menu, &QMenu::aboutToShow, this, &TMainActions::UpdateActions);
    for (const TMenuDef& item : items) {
        const QString name = QString::fromLatin1(item.Name);
        if (name == QLatin1String("-")) {
            menu->addSeparator();
        } else if (!item.Items.empty()) {
            auto* sub = new QMenu(QString::fromUtf8(item.Caption), menu);
            sub->setObjectName(name);
            // Filling recurses first, so a submenu with none of its items registered is empty and
            // is deleted rather than shown.
            Fill(sub, item.Items);
            if (sub->isEmpty()) {
                delete sub;
                continue;
            }
            QAction* group = menu->addMenu(sub);
            group->setObjectName(name);
            // Only SharesRule entries get a Group; UpdateActions leaves the other grouping
            // actions' enabling untouched.
            FSubmenus.push_back({sub, item.SharesRule ? group : nullptr});
        } else if (QAction* action = Action(name)) {
            menu->addAction(action);
        }
    }
    // Separators with nothing between them (entries not registered) fold away.
    menu->setSeparatorsCollapsible(true);
}

namespace {

// Submenus shared by the main menu and the view's context menu.
TMainActions::TMenuDef AlignMenu()
{
    // The trailing true is SharesRule: Align is enabled only while one of its two actions is.
    return {"EditAlign", "&Align", {{"EditAlignH"}, {"EditAlignV"}}, true};
}
TMainActions::TMenuDef LockMenu()
{
    // No SharesRule here, so the Lock / Unlock submenu itself is never disabled by UpdateActions.
    return {"EditLock", "&Lock / Unlock",
        {{"EditLockLock"}, {"EditLockUnlock"}, {"EditLockUnlockAll"}, {"EditLockReverse"}}};
}
TMainActions::TMenuDef SelectMenu()
{
    return {
        "EditSelect", "&Select", {{"EditSelectAll"}, {"EditSelectNone"}, {"EditSelectReverse"}}};
}
TMainActions::TMenuDef SmoothMenu()
{
    return {"EditSmooth", "S&mooth",
        {{"EditSmoothGauss"}, {"EditSmoothAvg"}, {"EditSmoothAvgH"}, {"EditSmoothAvgV"}}, true};
}

} // namespace

void TMainActions::BuildMainMenu(QMenuBar* bar)
{
    const TDef menus = {
        {"ActFile", "&File",
            {{"FileOpenProject"}, {"FileSaveProject"}, {"FileClearProject"}, {"FileAddObject"},
                {"FileImportMesh"}, {"FileDeleteObjects"}, {"-"}, {"FileSetup"}, {"-"},
                {"FileExit"}}},
        {"ActEdit", "&Edit",
            {{"EditUndo"}, {"EditRedo"}, {"-"}, {"EditCopy"}, {"EditPaste"}, {"-"}, AlignMenu(),
                {"EditEQInterval"}, {"EditEQDistance"},
                {"EditFlip", "F&lip", {{"EditFlipH"}, {"EditFlipV"}}, true}, {"EditMaximize"},
                {"EditMirror", "M&irror", {{"EditMirrorH"}, {"EditMirrorV"}}, true}, {"EditOffset"},
                {"EditInsideOut"}, LockMenu(), SelectMenu(), SmoothMenu(), {"EditMagnet"}}},
        {"ActView", "&View",
            {{"ViewCentering"}, {"ViewResetZoom"}, {"-"}, {"ViewFrameAll"}, {"ViewFrameSelected"}}},
        {"ActWindow", "&Window", {{"ActWindowPreview"}}},
        {"ActHelp", "&Help", {{"HelpAbout"}}},
    };
    for (const TMenuDef& def : menus) {
        auto* menu = new QMenu(QString::fromUtf8(def.Caption), bar);
        menu->setObjectName(QString::fromLatin1(def.Name));
        Fill(menu, def.Items);
        // A top-level menu with no registered entry is dropped from the bar.
        if (menu->isEmpty()) {
            delete menu;
            continue;
        }
        bar->addMenu(menu);
    }
    UpdateActions();
}

QMenu* TMainActions::BuildPopup(TPopup which, QWidget* parent)
{
    TDef items;
    QString name;
    // The popups list the same action names as the main menu, so both show the same QAction
    // objects with one shared state.
    switch (which) {
    case TPopup::View:
        name = QStringLiteral("PopupMenu3");
        items = {LockMenu(), SelectMenu(), AlignMenu(), {"EditEQInterval"}, {"EditEQDistance"},
            SmoothMenu(), {"EditMagnet"}};
        break;
    case TPopup::Layer:
        name = QStringLiteral("PopupMenu2");
        items = {{"Pop2Visible"}, {"Pop2Lock"}, {"-"}, {"Pop2Property"}};
        break;
    case TPopup::ScrollBars:
        name = QStringLiteral("PopupMenu1");
        items = {{"ViewCentering"}, {"ViewResetZoom"}};
        break;
    }
    auto* menu = new QMenu(parent);
    menu->setObjectName(name);
    // Filling connects aboutToShow, so the rules are re-evaluated each time this popup opens.
    Fill(menu, items);
    UpdateActions();
    return menu;
}
