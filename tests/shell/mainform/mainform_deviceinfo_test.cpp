// The device-information panel inside the main window: built with the
// other frames, shown by no tab, translated and refreshed with the rest.
#include "components/calyramanagertab.h"
#include "platform/registry/registry.h"
#include "platform/vcl/htmllabel.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "transfer/framedeviceinformation.h"

#include <gtest/gtest.h>

// Checks that the panel belongs to the window yet stays hidden whichever of the five tabs is
// active, and that each translation pass puts the device values into whatever caption the pack
// then holds.
TEST(MainFormDeviceInformation, NoTabShowsItAndEveryTranslationRefreshesIt)
{
    TempDir config;
    ShellDoubles shell;
    // The settings folder is set before the window is built, and the window's own engine is kept
    // so it can be put back before deletion.
    registry::SetFolder(config.path());
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    TTranslationEngine *formEngine = TranslationEngine;
    TranslationEngine = &shell.engine;

    ASSERT_NE(FrameDeviceInformation, nullptr);
    EXPECT_EQ(FrameDeviceInformation->GetOwner(), form);
    for (int tab = 0; tab < 5; ++tab) {
        // Setting the tab and calling its handler together act as a click on it.
        form->CalyraManagerMainTab->SetActiveTab(tab);
        form->CalyraManagerMainTabTabActivated(form->CalyraManagerMainTab, tab);
        EXPECT_FALSE(FrameDeviceInformation->GetVisible()) << tab;
    }

    // The pack's text replaces the caption; the values are handed again.
    const char16_t key[] = u"CalyraManagerMainForm::FrameDeviceInformation::DIHtmlLabelDeviceInfo";
    // Each dynamic element's "?" is replaced by its device value, so this caption shows "S=E00000
    // P=Calyra".
    shell.engine.Texts[key] = u"S=<dynamic id=\"DYN_DEVINFO_SERIALNUMBER\">?</dynamic> "
                              u"P=<dynamic id=\"DYN_DEVINFO_PRODUCTTYPE\">?</dynamic>";
    TranslateApplication(form, form);
    TDIHtmlLabel *label = FrameDeviceInformation->DIHtmlLabelDeviceInfo;
    EXPECT_EQ(label->GetShownText(), WideString(u"S=E00000 P=Calyra"));
    // A caption naming only the product checks that a second pass fills the new text rather than
    // keeping the old one.
    shell.engine.Texts[key] = u"Model <dynamic id=\"DYN_DEVINFO_PRODUCTTYPE\">?</dynamic>";
    TranslateApplication(form, form);
    EXPECT_EQ(label->GetShownText(), WideString(u"Model Calyra"));

    TranslationEngine = formEngine;
    delete form;
    EXPECT_EQ(FrameDeviceInformation, nullptr);
    registry::SetFolder(std::string());
}
