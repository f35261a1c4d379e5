/*
 * Creates every action of the main window in one constructor and places each in the menu bar, the
 * context or recent menus and one tool bar. Make builds each action as a child of the window,
 * translates its caption and hint and adds it to the window, so its shortcut works wherever the
 * action appears. Two helpers wrap an action in a tool button: one drops a menu, one auto-repeats.
 * One QAction appears in several places, so enabling or checking it changes every menu item and
 * button that shows it.
 */
#include "app/main_actions.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace kx {
namespace {

// Uses the same "KxMainWindow" context as the window's own texts, so both files share one
// translation context.
QString Tr(const char* text) {
    return QCoreApplication::translate("KxMainWindow", text);
}

// An SP_CustomBase icon means no icon at all, because it is not a standard pixmap. An empty
// shortcut means no shortcut.
QAction* Make(QMainWindow& window, const char* name, const char* caption, const char* hint,
              const QKeySequence& shortcut = {},
              QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
    // The window is the parent, so Qt deletes the action with the window. The struct's pointers do
    // not own it.
    auto* action = new QAction(Tr(caption), &window);
    action->setObjectName(QString::fromLatin1(name));
    // One translated hint serves both the status bar and the tooltip.
    action->setStatusTip(Tr(hint));
    action->setToolTip(Tr(hint));
    // With the default `{}` the action keeps no shortcut and its default shortcut context.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The editor has the focus most of the time; the window's keys must still work.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // Disconnect, ShowHideSettings, DefaultRSProperties, FindNext and the property and
    // make-current actions take this branch's else path and stay without icons.
    if (icon != QStyle::SP_CustomBase)
        action->setIcon(window.style()->standardIcon(icon));
    // Adding the action to the window keeps its shortcut live even when the action appears in no
    // visible menu. FindNext's F3 depends on this.
    window.addAction(action);
    return action;
}

// A tool button that drops `menu` from its arrow and runs `action` on a plain click.
void AddDropButton(QToolBar* bar, QAction* action, QMenu* menu) {
    auto* button = new QToolButton(bar);
    // The button mirrors the action's icon, tooltip and enabled state, so disabling
    // NewDBConnection or OpenScriptFile also disables its button.
    button->setDefaultAction(action);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(button);
}

// Held down, the button repeats its action.
void AddRepeatButton(QToolBar* bar, QAction* action, int delay, int interval) {
    auto* button = new QToolButton(bar);
    button->setDefaultAction(action);
    // After `delay` ms held, the action fires every `interval` ms. With 200 and 30, stepping
    // starts after 0.2 s and runs about 33 times a second. With 300 and 150, undo runs about 6.7
    // times a second.
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(delay);
    button->setAutoRepeatInterval(interval);
    bar->addWidget(button);
}

} // namespace

// Every action is made before any menu or the tool bar takes it, since those only hold pointers
// that must already be set.
TMainActions::TMainActions(QMainWindow& window) {
    using SP = QStyle::StandardPixmap;
    ExecuteStatement =
        Make(window, "ActionExecuteStatement", "Execute current Statement",
             "Execute Current Statement", QKeySequence(Qt::CTRL | Qt::Key_E), SP::SP_MediaPlay);
    ExecuteScript = Make(window, "ActionExecuteScript", "Execute Remaining Statements",
                         "Execute Remaining Statements", QKeySequence(Qt::CTRL | Qt::Key_H),
                         SP::SP_MediaSeekForward);
    ShowHideReportWindow = Make(window, "ActionShowHideReportWindow", "Show/Hide Report Window",
                                "Show/Hide Report Window", {}, SP::SP_FileDialogDetailedView);
    // Checkable so its menu item can show whether the report window is open. The window sets the
    // check state.
    ShowHideReportWindow->setCheckable(true);
    PrevStatement = Make(window, "ActionPrevStatement", "Previous Statement", "Previous Statement",
                         QKeySequence(Qt::Key_F5), SP::SP_ArrowUp);
    NextStatement = Make(window, "ActionNextStatement", "Next Statement", "Next Statement",
                         QKeySequence(Qt::Key_F6), SP::SP_ArrowDown);
    ShowHideSettings = Make(window, "ActionShowHideSettings", "Show/Hide Settings Window",
                            "Show/Hide Settings Window");
    ShowHideSettings->setCheckable(true);
    StopExec = Make(window, "ActionStopExec", "Stop", "Stop Operation", {}, SP::SP_MediaStop);
    NewDBConnection = Make(window, "ActionNewDBConnection", "New DB Connection",
                           "New DB Connection ...", {}, SP::SP_DriveNetIcon);
    OpenScriptFile = Make(window, "ActionOpentScriptFile", "Load Script File",
                          "Load SQL Script from File ...", {}, SP::SP_DialogOpenButton);
    SaveScriptFile = Make(window, "ActionSaveScriptFile", "Save Script", "Save SQL Script now",
                          QKeySequence(Qt::CTRL | Qt::Key_S), SP::SP_DialogSaveButton);
    SaveScriptFileAs = Make(window, "ActionSaveScriptFileAs", "Save to File",
                            "Save SQL Script to File", {}, SP::SP_DriveFDIcon);
    ShowDBSchema = Make(window, "ActionShowDBSchema", "Show DB Schema", "Show DB Schema Tree", {},
                        SP::SP_DirIcon);
    EditUndo = Make(window, "ActionEditUndo", "Undo", "Undo SQL Edit",
                    QKeySequence(Qt::CTRL | Qt::Key_Z), SP::SP_ArrowBack);
    EditRedo = Make(window, "ActionEditRedo", "Redo", "Redo SQL Edit",
                    QKeySequence(Qt::CTRL | Qt::Key_Y), SP::SP_ArrowForward);
    CloseRSStatement = Make(window, "ActionCloseRSStatement", "Close SQL Query", "Close SQL Query",
                            {}, SP::SP_DialogCancelButton);
    CloseScript = Make(window, "ActionCloseScript", "Close Script", "Close SQL Script", {},
                       SP::SP_DialogCloseButton);
    CloseConnection = Make(window, "ActionCloseConnection", "Close Connection",
                           "Close current Connection", {}, SP::SP_BrowserStop);
    Disconnect = Make(window, "ActionDisconnect", "Disconnect",
                      "End the current connection's session; it stays listed and opens again "
                      "when it is next used");
    StartTransaction = Make(window, "ActionStartTransaction", "Start Transaction",
                            "Start Transaction", {}, SP::SP_ToolBarHorizontalExtensionButton);
    CommitTransaction = Make(window, "ActionCommitTransaction", "Commit Transaction",
                             "Commit Transaction", {}, SP::SP_DialogApplyButton);
    RollbackTransaction = Make(window, "ActionRollbackTransaction", "Rollback Transaction",
                               "Rollback Transaction", {}, SP::SP_DialogDiscardButton);
    // Checkable: the window checks it from the connection's auto-commit attribute and does not
    // rely on the click toggling it.
    Autocommit = Make(window, "ActionAutocommit", "Auto Commit Statements",
                      "Auto Commit Statements", {}, SP::SP_BrowserReload);
    Autocommit->setCheckable(true);
    ShowInfo = Make(window, "ActionShowInfo", "Info", "Information about this application ...", {},
                    SP::SP_MessageBoxInformation);
    DefaultRSProperties =
        Make(window, "ActionDefaultRSProperties", "Default schema data edit properties ...",
             "Set the default recordset properties for data editing from the schema tree");
    SearchText = Make(window, "ActionSearchText", "Search Text", "Search Text",
                      QKeySequence(Qt::CTRL | Qt::Key_F), SP::SP_FileDialogContentsView);
    ReplaceText = Make(window, "ActionReplaceText", "Replace Text", "Replace Text",
                       QKeySequence(Qt::CTRL | Qt::Key_R), SP::SP_FileDialogListView);
    FindNext = Make(window, "ActionFindNext", "Find Next", "Find Next", QKeySequence(Qt::Key_F3));
    // An empty hint leaves these two with no status tip of their own. They appear only in menus,
    // never on the tool bar.
    ShowSQLProperties = Make(window, "ActionShowSQLProperties", "SQL Statement properties ...", "");
    ConnectionProperties =
        Make(window, "ActionConnectionProperties", "Connection properties ...", "");
    MakeCurrentStatement =
        Make(window, "ActionMakeCurrentStatement", "Make this the current statement",
             "Make the statement at the caret the current statement");
    // Same caption as MakeCurrentStatement. Only this one goes into the editor's context menu, and
    // the other only into the Script menu.
    MakeCurrentStatementHere =
        Make(window, "SetCurrentStatemntHere", "Make this the current statement",
             "Make the statement where the menu was opened the current statement");

    // Closing the window the usual way, also from the keyboard.
    Exit = Make(window, "ActionExit", "E&xit", "Close the program", QKeySequence::Quit);
    // The recent menus start empty and untitled. They get their text when added as submenus and
    // their items when the window rebuilds them.
    RecentConnections = new QMenu(&window);
    RecentScriptFiles = new QMenu(&window);
    // The same WindowMenu object serves both the menu bar and the window-list tool button.
    WindowMenu = new QMenu(Tr("Windows"), &window);
    WindowMenu->addAction(ShowHideReportWindow);
    WindowMenu->addAction(ShowHideSettings);
    WindowMenu->addAction(DefaultRSProperties);
    // The two context menus go into no menu bar. The window pops them up itself.
    EditorContextMenu = new QMenu(&window);
    EditorContextMenu->addAction(MakeCurrentStatementHere);
    EditorContextMenu->addAction(ConnectionProperties);
    GridContextMenu = new QMenu(&window);
    GridContextMenu->addAction(ShowSQLProperties);

    // The menu bar offers every action by keyboard (Alt and the underlined letters).
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(Tr("&File"));
    for (QAction* action : {OpenScriptFile, SaveScriptFile, SaveScriptFileAs, CloseScript})
        file->addAction(action);
    // Names the untitled submenu through the menu action that addMenu returns.
    file->addMenu(RecentScriptFiles)->setText(Tr("Recent Script Files"));
    file->addSeparator();
    file->addAction(Exit);
    QMenu* edit = bar->addMenu(Tr("&Edit"));
    for (QAction* action : {EditUndo, EditRedo, SearchText, ReplaceText, FindNext})
        edit->addAction(action);
    QMenu* script = bar->addMenu(Tr("&Script"));
    for (QAction* action : {PrevStatement, NextStatement, MakeCurrentStatement, ExecuteStatement,
                            ExecuteScript, StopExec, CloseRSStatement, ShowSQLProperties})
        script->addAction(action);
    // ConnectionProperties is reachable here as well as from the editor's context menu.
    QMenu* database = bar->addMenu(Tr("&Database"));
    // Disconnect after the first three, whose places keyboard users know.
    for (QAction* action :
         {NewDBConnection, CloseConnection, ShowDBSchema, Disconnect, StartTransaction,
          CommitTransaction, RollbackTransaction, Autocommit, ConnectionProperties})
        database->addAction(action);
    database->addMenu(RecentConnections)->setText(Tr("Recent Connections"));
    // Replaces the menu's "Windows" title with one that has an Alt letter in the menu bar. The
    // tool button shows no text of the menu.
    bar->addMenu(WindowMenu)->setText(Tr("&Windows"));
    bar->addMenu(Tr("&Help"))->addAction(ShowInfo);

    // Holds the only tool bar this constructor makes. FindNext, Exit, ShowHideSettings and the
    // property actions are not on it.
    ToolBar = window.addToolBar(Tr("Tools"));
    // QMainWindow::saveState needs a tool bar's object name to record it.
    ToolBar->setObjectName(QStringLiteral("ControlBar"));
    // A plain click opens a new connection, and the arrow lists the recent ones.
    AddDropButton(ToolBar, NewDBConnection, RecentConnections);
    ToolBar->addAction(CloseConnection);
    ToolBar->addSeparator();
    AddDropButton(ToolBar, OpenScriptFile, RecentScriptFiles);
    for (QAction* action : {SaveScriptFile, SaveScriptFileAs, CloseScript})
        ToolBar->addAction(action);
    ToolBar->addSeparator();
    // Statement stepping repeats fast so that a long script can be scrolled through by holding the
    // button.
    AddRepeatButton(ToolBar, PrevStatement, 200, 30);
    AddRepeatButton(ToolBar, NextStatement, 200, 30);
    ToolBar->addSeparator();
    // Undo and redo repeat more slowly, so each change stays visible as it is undone.
    AddRepeatButton(ToolBar, EditUndo, 300, 150);
    AddRepeatButton(ToolBar, EditRedo, 300, 150);
    ToolBar->addSeparator();
    ToolBar->addAction(SearchText);
    ToolBar->addAction(ReplaceText);
    ToolBar->addSeparator();
    for (QAction* action : {ExecuteStatement, ExecuteScript, StopExec, CloseRSStatement})
        ToolBar->addAction(action);
    ToolBar->addSeparator();
    ToolBar->addAction(ShowDBSchema);
    ToolBar->addSeparator();
    for (QAction* action : {StartTransaction, CommitTransaction, RollbackTransaction, Autocommit})
        ToolBar->addAction(action);
    ToolBar->addSeparator();
    // This button has no default action. InstantPopup opens WindowMenu on any click, since there
    // is no action to run.
    auto* windowList = new QToolButton(ToolBar);
    windowList->setObjectName(QStringLiteral("BtnWindowList"));
    windowList->setToolTip(Tr("Show/Hide Windows"));
    // The only icon set directly rather than through Make, because the button has no action to
    // carry it.
    windowList->setIcon(window.style()->standardIcon(SP::SP_TitleBarNormalButton));
    windowList->setMenu(WindowMenu);
    windowList->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(windowList);
    // ShowInfo comes last, after the window-list button, without a separator.
    ToolBar->addAction(ShowInfo);
}

} // namespace kx
