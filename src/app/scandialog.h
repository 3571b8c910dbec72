#pragma once
// The folder scan's wait dialog.

#include "srclist/folderscan.h"

class MainWindow;

// The dialog "원본 파일 목록 생성중", owned by owner, that the user waits on
// while a scan runs on a thread of its own.
ScanWait scanWaitDialog(MainWindow* owner);
