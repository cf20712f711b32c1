// The road's tests need a QApplication; they run offscreen. Started with
// VELMARIS_ROAD_WORKER set, the executable is instead another workstation
// running the whole road once (see worker.h) and reporting on its output.
#include <gtest/gtest.h>

#include <QApplication>

#include "worker.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(road::kWorkerVar)) return road::workerMain();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
