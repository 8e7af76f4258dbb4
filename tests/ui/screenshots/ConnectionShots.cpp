#include "ui/screenshots/ConnectionShots.h"

#include <QElapsedTimer>

#include "ui/CommonConfigCollector.h"
#include "ui/CommonConfigKorvanVelm.h"

void TakeConnectionShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots) {
    {
        CommonConfigKorvanVelm connection(pw, &mainWindow);
        connection.show();
        shots.Take(&connection, "connection-settings");
        connection.close();
    }
    {
        CommonConfigCollector collector(pw, &mainWindow);
        collector.show();
        // The list is read in the background; a database that does not answer
        // leaves the first entry alone once the connection times out.
        QElapsedTimer waited;
        waited.start();
        while (collector.Loading() && waited.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 50);
        shots.Take(&collector, "collector-configuration");
        collector.close();
    }
}
