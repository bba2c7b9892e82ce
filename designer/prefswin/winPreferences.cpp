#include "designer/prefswin/winPreferences.h"

#include "designer/core/Globals.h"
#include "designer/prefs/CiPrefs.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Picture.h"

#include <QCoreApplication>

#include <type_traits>

using namespace ravik;

namespace {

CiPrefs& applicationPrefs()
{
    auto prefs = std::dynamic_pointer_cast<CiPrefs>(Globals::Prefs);
    if (!prefs)
        throw NilObjectException(QStringLiteral("Globals.Prefs"));
    return *prefs;
}

// Page panel left edge in window coordinates: the layout places fields in
// window coordinates, the page holds them relative to itself.
constexpr int PanelLeft = 174;
constexpr int FieldLeft = 175;

template <class C>
void makeTemplate(C& control)
{
    if constexpr (std::is_base_of_v<FontSettings, C>)
        control.FontName(QStringLiteral("Helvetica"));
    control.Visible(false);
    control.Enabled(false);
}

} // namespace

winPreferences::winPreferences()
{
    Title(QStringLiteral("Preferences"));
    Width(545);
    Height(485);
    MinimumWidth(545);
    MinimumHeight(485);
    MaximumWidth(545);
    MaximumHeight(485);
    Resizeable(false);
    HasCloseButton(true);
    HasMinimizeButton(true);
    HasMaximizeButton(false);
    HasFullScreenButton(false);
    DefaultLocation(Locations::MainScreen);
    CreateControls();
    Opening.AddHandler([this] { Cmd_Open(); });
    Closing.AddHandler([this] { Cmd_Close(); });
    ConstructContextualMenu.AddHandler([this](DesktopMenuItem& base, int x, int y) { return CMenu_Init(base, x, y); });
    ContextualMenuItemSelected.AddHandler([this](DesktopMenuItem& item) { return CMenu_ItemHit(item); });
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

std::shared_ptr<winPreferences> winPreferences::Open()
{
    auto window = DesktopWindow::Implicit<winPreferences>();
    window->Show();
    return window;
}

void winPreferences::CreateControls()
{
    boxModules_ = NewControl<DesktopListBox>(QStringLiteral("BoxModules"), 2, 0, 160, 485);
    boxModules_->LockBottom(true);
    boxModules_->ColumnCount(1);
    boxModules_->DefaultRowHeight(28);
    boxModules_->FontName(QStringLiteral("Helvetica"));
    boxModules_->FontSize(12);
    boxModules_->SelectionChanged.AddHandler([this](DesktopListBox& box) { BoxModules_ChangeClick(box.SelectedRowIndex()); });

    ppModules_ = NewControl<PagePanel>(QStringLiteral("ppModules"), PanelLeft, 0, 368, 485);
    ppModules_->LockRight(true);
    ppModules_->LockBottom(true);
    ppModules_->AddPanel();
    ppModules_->AddPanel();
    ppModules_->SelectedPanelIndex(0);
    PagePanelPage& page0 = ppModules_->Panel(0);

    lblSorry_ = std::make_shared<DesktopLabel>();
    lblSorry_->Name(QStringLiteral("lblSorry"));
    lblSorry_->SetBounds(0, 0, 371, 316);
    lblSorry_->Text(QStringLiteral("There are no preferences"));
    lblSorry_->TextAlignment(DesktopLabel::TextAlignments::Center);
    lblSorry_->FontName(QStringLiteral("Helvetica"));
    lblSorry_->TextColor(Color::RGB(0, 0, 0));
    lblSorry_->Visible(false);
    lblSorry_->Enabled(false);
    page0.AddControl(lblSorry_);

    lblRefusal_ = NewControl<DesktopLabel>(QStringLiteral("lblRefusal"), FieldLeft + 1, 445, 350, 36);
    lblRefusal_->Multiline(true);
    lblRefusal_->TextColor(Color::RGB(200, 0, 0));
    lblRefusal_->FontName(QStringLiteral("Helvetica"));
    lblRefusal_->FontSize(10);

    // The templates: member 0 of each set, hidden and disabled.
    auto addTemplate = [&](auto& set, QString const& name, int left, int top, int width, int height) {
        using C = typename std::decay_t<decltype(set.members)>::value_type::element_type;
        auto control = std::make_shared<C>();
        control->Name(name);
        control->SetBounds(left - PanelLeft, top, width, height);
        makeTemplate(*control);
        page0.AddControl(control);
        set.members.push_back(control);
        return control;
    };
    fldTabPanel_ = std::make_shared<DesktopTabPanel>();
    fldTabPanel_->Name(QStringLiteral("fldTabPanel"));
    fldTabPanel_->SetBounds(176 - PanelLeft, 0, 350, 50);
    fldTabPanel_->AddTab(QStringLiteral("Tab 0"));
    fldTabPanel_->AddTab(QStringLiteral("Tab 1"));
    fldTabPanel_->SmallTabs(true);
    makeTemplate(*fldTabPanel_);
    page0.AddControl(fldTabPanel_);

    addTemplate(groupBoxes_, QStringLiteral("fldGroupBox"), 175, 87, 351, 21)->Caption(QStringLiteral("Untitled"));
    auto staticText = addTemplate(staticTexts_, QStringLiteral("fldStaticText"), 175, 199, 351, 20);
    staticText->Text(QStringLiteral("Untitled"));
    staticText->TextColor(Color::RGB(0, 0, 0));
    auto text = addTemplate(textFields_, QStringLiteral("fldTextField"), 174, 131, 352, 20);
    text->Closing.AddHandler([this, text = std::weak_ptr(text)] {
        if (auto t = text.lock())
            fldTextField_Closing(*t);
    });
    auto radio = addTemplate(radioButtons_, QStringLiteral("fldRadioButton"), 174, 263, 100, 20);
    radio->Caption(QStringLiteral("Untitled"));
    radio->Value(false);
    auto check = addTemplate(checkBoxes_, QStringLiteral("fldCheckBox"), 174, 163, 352, 20);
    auto popup = addTemplate(popupMenus_, QStringLiteral("fldPopupMenu"), 174, 55, 352, 20);
    popup->Closing.AddHandler([this, popup = std::weak_ptr(popup)] {
        if (auto p = popup.lock())
            fldPopupMenu_Closing(*p);
    });
    auto pass = addTemplate(passFields_, QStringLiteral("fldPassField"), 174, 223, 352, 20);
    pass->Password(true);
    pass->Closing.AddHandler([this, pass = std::weak_ptr(pass)] {
        if (auto p = pass.lock())
            fldPassField_Closing(*p);
    });
    for (auto const& field : {text, pass}) {
        field->FontSize(10);
        field->BackgroundColor(Color::RGB(255, 255, 255));
        field->TextColor(Color::RGB(0, 0, 0));
        field->HasBorder(true);
    }
    (void)check;
}

std::shared_ptr<DesktopGroupBox> winPreferences::fldGroupBox(int index) const { return groupBoxes_.at(index); }
std::shared_ptr<DesktopLabel> winPreferences::fldStaticText(int index) const { return staticTexts_.at(index); }
std::shared_ptr<DesktopTextField> winPreferences::fldTextField(int index) const { return textFields_.at(index); }
std::shared_ptr<DesktopRadioButton> winPreferences::fldRadioButton(int index) const { return radioButtons_.at(index); }
std::shared_ptr<DesktopCheckBox> winPreferences::fldCheckBox(int index) const { return checkBoxes_.at(index); }
std::shared_ptr<DesktopPopupMenu> winPreferences::fldPopupMenu(int index) const { return popupMenus_.at(index); }
std::shared_ptr<DesktopTextField> winPreferences::fldPassField(int index) const { return passFields_.at(index); }

void winPreferences::Cmd_Open()
{
    dictIncrease = std::make_shared<Dictionary>();
    for (auto const& [type, pixels] : {std::pair{"DesktopLabel", 25}, {"TextField", 25}, {"CheckBox", 25},
                                       {"TextFieldPassword", 25}, {"DesktopPopUpMenu", 25}, {"GroupBox", 20},
                                       {"GroupBoxEnd", 5}, {"GroupBoxTab", 20}})
        dictIncrease->Value(QString::fromLatin1(type), std::int64_t(pixels));
    Init();
}

void winPreferences::Init()
{
    dictDrawn = std::make_shared<Dictionary>();
    BoxModules_Show();
    qsizetype const modules = applicationPrefs().dictModules->KeyCount();
    while (ppModules_->PanelCount() < modules)
        ppModules_->AddPanel();
    if (boxModules_->RowCount() > 0) {
        lblSorry_->Visible(false);
        lblSorry_->Enabled(false);
        boxModules_->SelectedRowIndex(0);
    } else {
        lblSorry_->Visible(true);
        lblSorry_->Enabled(true);
    }
}

void winPreferences::BoxModules_Show()
{
    CiPrefs& prefs = applicationPrefs();
    Dictionary const& modules = *prefs.dictModules;
    auto const pictures = prefs.dictModulePictures ? prefs.dictModulePictures : std::make_shared<Dictionary>();
    boxModules_->RemoveAllRows();
    for (qsizetype i = 0; i < modules.KeyCount(); ++i) {
        Variant const key = modules.Key(i);
        boxModules_->AddRow({key.StringValue()});
        if (pictures->HasKey(key))
            boxModules_->RowImageAt(int(i), pictures->Value(key).ObjectValue<Picture>());
    }
}

void winPreferences::BoxModules_ChangeClick(int row)
{
    if (row >= 0)
        Fields_Draw(row);
}

int winPreferences::advance(QString const& type) const
{
    return int(dictIncrease->Lookup(type, std::int64_t(0)).Int64Value());
}

void winPreferences::Fields_Draw(int page)
{
    ppModules_->SelectedPanelIndex(page);
    QString const pageKey = QString::number(page);
    if (dictDrawn->HasKey(pageKey))
        return;
    Dictionary const& modules = *applicationPrefs().dictModules;
    auto const module = modules.Value(modules.Key(page)).ObjectValue<Dictionary>();
    int const x = FieldLeft;
    int y = 0;
    for (qsizetype g = 0; g < module->KeyCount(); ++g) {
        QString const groupName = module->Key(g).StringValue();
        auto const group = module->Value(groupName).ObjectValue<Dictionary>();
        auto drawEntries = [&](int left, int widthReduction) {
            for (qsizetype e = 0; e < group->KeyCount(); ++e) {
                auto const entry = group->Value(group->Key(e)).ObjectValue<Dictionary>();
                drawEntry(page, *entry, left, y, widthReduction);
                y += advance(entry->Value(QStringLiteral("Type")).StringValue());
            }
        };
        if (groupName.isEmpty()) {
            drawEntries(x, 0);
            continue;
        }
        y += 10;
        auto const frame = Field_Draw_GroupBox(page, groupName, x, y);
        y += advance(QStringLiteral("GroupBox"));
        int const tab = advance(QStringLiteral("GroupBoxTab"));
        drawEntries(x + tab, 2 * tab);
        frame->Height(y - frame->Top() + advance(QStringLiteral("GroupBoxEnd")));
        y += advance(QStringLiteral("GroupBoxEnd"));
    }
    dictDrawn->Value(pageKey, true);
}

template <class C>
std::shared_ptr<C> winPreferences::newField(ControlSet<C>& set, int page, int left, int top, int width, int height)
{
    auto field = std::make_shared<C>();
    field->Name(set.members.front()->Name());
    if constexpr (std::is_base_of_v<FontSettings, C>) {
        field->FontName(set.members.front()->FontName());
        field->FontSize(set.members.front()->FontSize());
    }
    field->SetBounds(left - PanelLeft, top, width, height);
    ppModules_->Panel(page).AddControl(field);
    set.members.push_back(field);
    field->Enabled(true);
    field->Visible(true);
    return field;
}

std::shared_ptr<DesktopTextField> winPreferences::newTextField(ControlSet<DesktopTextField>& set, int page,
                                                              QString const& key, int left, int top, int widthReduction,
                                                              void (winPreferences::*onClosing)(DesktopTextField&))
{
    auto field = newField(set, page, left, top, 352 - widthReduction, 20);
    field->Name(key);
    field->BackgroundColor(Color::RGB(255, 255, 255));
    field->TextColor(Color::RGB(0, 0, 0));
    field->HasBorder(true);
    field->Closing.AddHandler([this, onClosing, f = std::weak_ptr(field)] {
        if (auto t = f.lock())
            (this->*onClosing)(*t);
    });
    return field;
}

std::shared_ptr<DesktopGroupBox> winPreferences::Field_Draw_GroupBox(int page, QString const& caption, int left, int top)
{
    auto frame = newField(groupBoxes_, page, left, top, 351, 21);
    frame->Caption(caption);
    return frame;
}

void winPreferences::drawEntry(int page, Dictionary const& entry, int left, int top, int widthReduction)
{
    QString const type = entry.Value(QStringLiteral("Type")).StringValue();
    auto text = [&](QString const& attribute) { return entry.Value(attribute).StringValue(); };
    CiPrefs& prefs = applicationPrefs();
    if (ravik::same(type, QStringLiteral("DesktopLabel"))) {
        auto label = newField(staticTexts_, page, left, top, 351 - widthReduction, 20);
        label->TextColor(Color::RGB(0, 0, 0));
        label->Text(text(QStringLiteral("Title")));
    } else if (ravik::same(type, QStringLiteral("TextField"))) {
        auto field = newTextField(textFields_, page, text(QStringLiteral("propertyName")), left, top, widthReduction,
                                  &winPreferences::fldTextField_Closing);
        // A secret kept by the store (a service key) is never shown in clear.
        field->Password(CPrefs::IsSecretKey(field->Name()));
        field->Text(prefs.GetString(field->Name(), prefs.FieldDefault(field->Name())));
        field->TextChanged.AddHandler([this](DesktopTextField& f) { fldTextField_TextChanged(f); });
    } else if (ravik::same(type, QStringLiteral("CheckBox"))) {
        auto box = newField(checkBoxes_, page, left, top, 352 - widthReduction, 20);
        box->Name(text(QStringLiteral("propertyName")));
        box->Caption(text(QStringLiteral("Title")));
        box->Value(prefs.GetBoolean(box->Name(), false));
        box->ValueChanged.AddHandler([this](DesktopCheckBox& b) { fldCheckBox_ValueChanged(b); });
    } else if (ravik::same(type, QStringLiteral("TextFieldPassword"))) {
        auto field = newTextField(passFields_, page, text(QStringLiteral("propertyName")), left, top, widthReduction,
                                  &winPreferences::fldPassField_Closing);
        field->Password(true);
        field->Text(CredentialStore::Read(field->Name()).value_or(QString()));
    } else if (ravik::same(type, QStringLiteral("DesktopPopUpMenu"))) {
        auto menu = newField(popupMenus_, page, left, top, 352 - widthReduction, 20);
        menu->Name(text(QStringLiteral("propertyName")));
        auto const options = entry.Value(QStringLiteral("Options")).ObjectValue<Dictionary>();
        if (!options)
            throw NilObjectException(QStringLiteral("Options"));
        for (qsizetype i = 0; i < options->KeyCount(); ++i)
            menu->AddRow(options->Key(i).StringValue());
        QString const current = prefs.GetString(menu->Name(), QString());
        if (!current.isEmpty()) {
            int found = -1;
            for (int i = 0; i < menu->RowCount() && found < 0; ++i) {
                if (ravik::same(menu->RowTextAt(i), current))
                    found = i;
            }
            if (found < 0) {
                menu->AddRow(current);
                found = menu->RowCount() - 1;
            }
            menu->SelectedRowIndex(found);
        }
        menu->Closing.AddHandler([this, m = std::weak_ptr(menu)] {
            if (auto p = m.lock())
                fldPopupMenu_Closing(*p);
        });
    }
    // An entry of any other type makes no control.
}

void winPreferences::fldTextField_Closing(DesktopTextField& field)
{
    if (fieldsStored_ || textFields_.members.front().get() == &field)
        return;
    CiPrefs& prefs = applicationPrefs();
    // A refused text was shown at its field while it was typed; the stored
    // value stays.
    if (!prefs.CheckField(field.Name(), field.Text()).isEmpty())
        return;
    prefs.SetString(field.Name(), field.Text());
}

void winPreferences::fldTextField_TextChanged(DesktopTextField& field)
{
    if (textFields_.members.front().get() == &field)
        return;
    CiPrefs& prefs = applicationPrefs();
    QString const refusal = prefs.CheckField(field.Name(), field.Text());
    field.TextColor(refusal.isEmpty() ? Color::RGB(0, 0, 0) : Color::RGB(200, 0, 0));
    field.Tooltip(refusal);
    if (refusal.isEmpty()) {
        // The reason goes with the field that gave it.
        if (ravik::same(refusingField_, field.Name())) {
            refusingField_.clear();
            lblRefusal_->Text(QString());
        }
        return;
    }
    refusingField_ = field.Name();
    lblRefusal_->Text(refusal);
}

void winPreferences::fldCheckBox_ValueChanged(DesktopCheckBox& box)
{
    applicationPrefs().SetBoolean(box.Name(), box.Value());
}

void winPreferences::fldPopupMenu_Closing(DesktopPopupMenu& menu)
{
    if (fieldsStored_ || menu.SelectedRowIndex() < 0)
        return;
    CiPrefs& prefs = applicationPrefs();
    prefs.SetString(menu.Name(), menu.RowTextAt(menu.SelectedRowIndex()));
    prefs.Write();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
}

void winPreferences::fldPassField_Closing(DesktopTextField& field)
{
    if (fieldsStored_ || passFields_.members.front().get() == &field)
        return;
    CredentialStore::Write(field.Name(), field.Text());
}

void winPreferences::storeClosingFields()
{
    CiPrefs& prefs = applicationPrefs();
    for (size_t i = 1; i < textFields_.members.size(); ++i)
        fldTextField_Closing(*textFields_.members[i]);
    for (size_t i = 1; i < passFields_.members.size(); ++i)
        fldPassField_Closing(*passFields_.members[i]);
    for (size_t i = 1; i < popupMenus_.members.size(); ++i) {
        DesktopPopupMenu const& menu = *popupMenus_.members[i];
        if (menu.SelectedRowIndex() >= 0)
            prefs.SetString(menu.Name(), menu.RowTextAt(menu.SelectedRowIndex()));
    }
    fieldsStored_ = true;
}

// The window's Closing comes before its controls close: the fields store
// their values first, so that the one write holds every edit.
void winPreferences::Cmd_Close()
{
    // After the application's shut-down there are no preferences left to
    // store into: the window then closes without storing.
    if (!std::dynamic_pointer_cast<CiPrefs>(Globals::Prefs)) {
        fieldsStored_ = true;
        return;
    }
    storeClosingFields();
    applicationPrefs().Write();
}

bool winPreferences::_FileClose_Action()
{
    Close();
    return false;
}

bool winPreferences::CMenu_Init(DesktopMenuItem& base, int, int)
{
    for (char const* caption : {"Add Bookmark", "Delete Bookmark", "Copy Path", "Paste Path", "-", "Preferences"}) {
        auto item = std::make_shared<DesktopMenuItem>(QString::fromLatin1(caption));
        item->Name(QString::fromLatin1(caption));
        base.AddMenu(item);
    }
    return true;
}

bool winPreferences::CMenu_ItemHit(DesktopMenuItem& item)
{
    if (ravik::same(item.Name(), QStringLiteral("Preferences")))
        return true;
    if (ravik::same(item.Name(), QStringLiteral("Copy Path"))) {
        Clipboard().Text(QString());
        return true;
    }
    if (ravik::same(item.Name(), QStringLiteral("Paste Path"))) {
        Clipboard const clipboard;
        return clipboard.TextAvailable() && clipboard.Text().contains(QLatin1Char('/'));
    }
    return false;
}
