/*
 * Takes screenshots of the advanced settings dialog page by page, then of the source cache dialog
 * and the two configuration password dialogs. Each dialog lives on the stack in its own block
 * under the main window, and it is shown, shot and closed there, so it is gone before the next one
 * opens.
 */
#include "ui/screenshots/AdvancedShots.h"

#include <QComboBox>
#include <QTabWidget>

#include "foundation/ProcessWide.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/CommonChangeConfigPassword.h"
#include "ui/CommonConfigAdvanced.h"
#include "ui/CommonTypeConfigCache.h"
#include "ui/screenshots/Shots.h"

void TakeAdvancedShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots) {
    {
        CommonConfigAdvanced advanced(pw, &mainWindow);
        advanced.show();
        auto* tabs = advanced.findChild<QTabWidget*>("SSTab1");
        auto* csvTabs = advanced.findChild<QTabWidget*>("SSTab2");
        const QStringList names = {"monitoring", "protection", "recovery",    "caching",
                                   "conversion", "additional", "performance", "csv"};
        // Each outer page is named by its position in names. The csv page gets no shot here
        // because its inner pages are shot below, and any page past the eighth gets none.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            if (i < names.size() && names[i] != QLatin1String("csv")) shots.Take(&advanced, "advanced-" + names[i]);
        }
        const QStringList csvNames = {"csv-output", "csv-input", "csv-connection"};
        // The last outer page is brought up before the inner csv tabs are stepped through. At most
        // three of them are shot, named in the order of csvNames.
        tabs->setCurrentIndex(tabs->count() - 1);
        for (int i = 0; i < csvTabs->count() && i < csvNames.size(); ++i) {
            csvTabs->setCurrentIndex(i);
            shots.Take(&advanced, "advanced-" + csvNames[i]);
        }
        advanced.close();
    }
    {
        CommonTypeConfigCache cache(pw, &mainWindow);
        cache.show();
        shots.Take(&cache, "advanced-source-cache");
        cache.close();
    }
    {
        CommonAskForConfigPassword ask(pw, &mainWindow);
        ask.show();
        shots.Take(&ask, "config-password-ask");
        ask.close();
    }
    {
        CommonChangeConfigPassword change(pw, &mainWindow);
        change.show();
        shots.Take(&change, "config-password-change");
        change.close();
    }
}
