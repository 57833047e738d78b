// The main window's actions: one QAction per command, created in one place, each
// with an enable rule that is a function of the window state, re-evaluated after
// every state change (TScDocument::StateChanged) and whenever a menu opens; and the
// main menu and the three context menus, declared once in the window's order.
//
// How an action module plugs in:
//  1. In its own file, define the function declared below, for example
//         void RegisterGridEditActions(TMainActions& actions, TMainFrm& frm)
//         {
//             TScDocument& doc = frm.Doc();
//             actions.Add({"EditSmoothGauss", "&Gauss Smooth", QKeySequence("Ctrl+F"),
//                 [&doc] { return <enable rule>; },
//                 [&doc] { doc.Run({"Gauss Smooth", [&] { return <operation>; },
//                     TPreviewUpdate::Meshes, chGrid}); }});
//         }
//     The name is the action's name of the design; the menus (uMainActions.cpp,
//     kMainMenu and the context menus) already list every entry by that name in
//     the window's order, and an entry shows once its action is registered. Run
//     is the command path (operation, change notice, undo and saved state,
//     preview request); an action runs nothing while the window is busy unless
//     RunsWhileBusy.
//  2. Add its call, one line, to RegisterActionModules in uMainActions.cpp.
// A menu entry whose action nobody registered is not shown.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TMainFrm;
class TScDocument;

struct TActionDef {
    QString Name;    // the design's action name ("FileOpenProject")
    QString Caption; // with the accelerator ampersand ("&Open Project ...")
    QKeySequence Shortcut;
    std::function<bool()> Enabled; // the enable rule; empty: always enabled
    std::function<void()> Execute;
    bool RunsWhileBusy = false;
    bool Checkable = false;
};

// The context menus of the window.
enum class TPopup {
    View,       // PopupMenu3 on the 2D image
    Layer,      // PopupMenu2 on the layer list
    ScrollBars, // PopupMenu1 on both scroll bars
};

class TMainActions final : public QObject {
    Q_OBJECT
public:
    // One entry of a menu declaration (uMainActions.cpp).
    struct TMenuDef;

    TMainActions(TScDocument& doc, QWidget* window);

    // Registers an action (a name registered twice replaces nothing and returns the
    // first). The action is added to the window, so its shortcut works everywhere
    // in it while the action is enabled.
    QAction* Add(const TActionDef& def);
    // The action of that name, or nullptr when no module registered it.
    QAction* Action(const QString& name) const;
    // A caption that depends on the state ("Delete Object" / "Delete Objects").
    void SetCaptionRule(const QString& name, std::function<QString()> caption);
    // A check mark that depends on the state ("Preview Window").
    void SetCheckRule(const QString& name, std::function<bool()> checked);

    // Evaluates every enable, caption and check rule and the submenus' enabling.
    void UpdateActions();

    // Fills the menu bar with the main menu; call after every module registered.
    void BuildMainMenu(QMenuBar* bar);
    // A context menu (owned by parent).
    QMenu* BuildPopup(TPopup which, QWidget* parent);

private:
    struct TEntry {
        QAction* Action = nullptr;
        std::function<bool()> Enabled;
        std::function<QString()> Caption;
        std::function<bool()> Checked;
    };
    struct TSubmenu {
        QMenu* Menu = nullptr;
        QAction* Group = nullptr; // the grouping action ("EditAlign"), enabled with its items
    };
    void Fill(QMenu* menu, const std::vector<TMenuDef>& items);

    TScDocument& FDoc;
    QWidget* FWindow;
    std::map<QString, TEntry> FEntries;
    std::vector<TSubmenu> FSubmenus;
};

// The action modules: each registers its actions. The window's own actions are in
// this file's .cpp and uFileActions.cpp; the others come with their commands.
void RegisterWindowActions(TMainActions& actions, TMainFrm& frm);
void RegisterFileActions(TMainActions& actions, TMainFrm& frm);
void RegisterGridEditActions(TMainActions& actions, TMainFrm& frm);
void RegisterBitmapActions(TMainActions& actions, TMainFrm& frm);
void RegisterDialogActions(TMainActions& actions, TMainFrm& frm);
// Calls every module's registration, then nothing else; the window builds the
// menus afterwards.
void RegisterActionModules(TMainActions& actions, TMainFrm& frm);
