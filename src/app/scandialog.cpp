/*
 * Hands a folder scan to a wait dialog as its work, passing on the dialog's stop token, so a stop
 * asked of the dialog reaches the scan.
 */
#include "app/scandialog.h"

#include "uibuilder/waitdialog.h"

ScanWait scanWaitDialog(MainWindow* owner) {
    // The owner pointer is copied into the callable, so the window must still exist whenever a
    // scan is started.
    return [owner](const std::function<void(std::stop_token)>& scan) {
        RunWaitDialog(owner, {.title = L"원본 파일 목록 생성중",
                              .width = 350,
                              .height = 150,
                              .build =
                                  [](KelvraUI& dialog) {
                                      if (auto label = NewLabel(dialog.CurrentParent())) {
                                          // Failures here are only logged: a missing text does not
                                          // keep the scan from running.
                                          logFailure((*label)->SetText(L"파일 목록 생성중입니다.. 잠시만 기다려주세요."),
                                                     L"setting the scan dialog's text");
                                          logFailure((*label)->setTextAlignment1D(1),
                                                     L"centring the scan dialog's text");
                                      }
                                  },
                              .work = [&scan](KelvraUI&, std::stop_token stop) { scan(stop); }});
    };
}
