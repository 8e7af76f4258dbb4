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
        const QStringList names = {"monitoring", "protection", "recovery",    "caching",
                                   "conversion", "additional", "performance", "csv"};
        for (int i = 0; i < advanced.Tabs()->count(); ++i) {
            advanced.Tabs()->setCurrentIndex(i);
            if (i < names.size() && names[i] != QLatin1String("csv")) shots.Take(&advanced, "advanced-" + names[i]);
        }
        const QStringList csvNames = {"csv-output", "csv-input", "csv-connection"};
        advanced.Tabs()->setCurrentIndex(advanced.Tabs()->count() - 1);
        for (int i = 0; i < advanced.CsvTabs()->count() && i < csvNames.size(); ++i) {
            advanced.CsvTabs()->setCurrentIndex(i);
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
