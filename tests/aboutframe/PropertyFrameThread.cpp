/*
 * Runs a modal property frame on its own thread and lets other threads work with it. The
 * constructor starts that thread, which installs a message hook, registers the page's class
 * factory and then stays inside OleCreatePropertyFrame until the frame closes. Meanwhile other
 * threads find its windows by enumeration and post jobs, which the hook runs between the frame's
 * own messages. The destructor cancels dialogs until the thread ends, as the thread uses this
 * object throughout.
 */
#include "aboutframe/PropertyFrameThread.h"

#include "QxFVCallback.h"
#include "support/ComponentDll.h"
#include "util/ComPtr.h"

#include <ocidl.h>
#include <olectl.h>

namespace
{
const UINT WM_APP_JOB = WM_APP + 77;
const int IDC_LINK = 5242;

BOOL CALLBACK CollectPage(HWND hWnd, LPARAM lParam)
{
    // GetDlgItem looks at direct children only, so the page itself matches and the frame around it
    // does not.
    if (GetDlgItem(hWnd, IDC_LINK)) reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

struct ThreadWindows
{
    std::vector<HWND> windows;
    static BOOL CALLBACK Add(HWND hWnd, LPARAM lParam)
    {
        reinterpret_cast<ThreadWindows*>(lParam)->windows.push_back(hWnd);
        return TRUE;
    }
};

bool IsDialogClass(HWND hWnd)
{
    char szClass[16] = {};
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    return strcmp(szClass, "#32770") == 0;
}
}

bool WaitUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs)
{
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    DWORD dwStart = GetTickCount();
    while (!pred())
    {
        if (GetTickCount() - dwStart > dwTimeoutMs) return false;
        Sleep(10);
    }
    return true;
}

// The event is manual-reset: once fn is done, each later Wait succeeds at once.
PropertyFrameThread::Job::Job(std::function<void()> fn)
    : m_fn(std::move(fn)), m_hDone(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
}

PropertyFrameThread::Job::~Job()
{
    CloseHandle(m_hDone);
}

void PropertyFrameThread::Job::Withdraw()
{
    // Withdraw and RunUnlessWithdrawn both try to move the state away from kPending, and just one
    // succeeds. If the job won, fn may be running, so wait for it without a limit.
    if (InterlockedCompareExchange(&m_state, kWithdrawn, kPending) == kPending) return;
    WaitForSingleObject(m_hDone, INFINITE);
}

void PropertyFrameThread::Job::RunUnlessWithdrawn()
{
    if (InterlockedCompareExchange(&m_state, kStarted, kPending) != kPending) return;
    m_fn();
    SetEvent(m_hDone);
}

PropertyFrameThread::PropertyFrameThread(int cPages) : m_cPages(cPages)
{
    m_hHookReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hThread = CreateThread(nullptr, 0, &ThreadProc, this, 0, &m_dwThreadId);
    if (!m_hThread) return;
    WaitForSingleObject(m_hHookReady, 10000);
    WaitUntil([this] {
        for (HWND hPage : PageWindows())
        {
            if (IsWindowVisible(hPage))
            {
                m_hPage = hPage;
                m_hFrame = GetAncestor(hPage, GA_ROOT);
                return true;
            }
        }
        // The result changes only after the frame call has returned, so a frame that fails to open
        // ends this wait early and IsOpen() stays false.
        return m_hrFrame != E_PENDING;
    }, 20000);
}

PropertyFrameThread::~PropertyFrameThread()
{
    if (m_hThread)
    {
        // The frame is a dialog: Cancel ends it.
        WaitUntil([this] {
            HWND hFrame = nullptr;
            ThreadWindows all;
            EnumThreadWindows(m_dwThreadId, &ThreadWindows::Add, reinterpret_cast<LPARAM>(&all));
            for (HWND h : all.windows)
            {
                // The last visible dialog listed gets the Cancel. With a message box open it may
                // take several rounds, one dialog after another, until the thread ends.
                if (IsDialogClass(h) && IsWindowVisible(h)) hFrame = h;
            }
            if (hFrame) PostMessageA(hFrame, WM_COMMAND, IDCANCEL, 0);
            return WaitForSingleObject(m_hThread, 200) == WAIT_OBJECT_0;
        }, 20000);
        // The thread works on this object to its end: a frame that never
        // closes is a hang for the runner to show, not a write into freed memory.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
    }
    CloseHandle(m_hHookReady);
}

DWORD WINAPI PropertyFrameThread::ThreadProc(void* pv)
{
    static_cast<PropertyFrameThread*>(pv)->OpenFrame();
    return 0;
}

LRESULT CALLBACK PropertyFrameThread::JobHook(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* pMsg = reinterpret_cast<MSG*>(lParam);
    // A thread message has no window, so the frame's modal loop could not dispatch it; the hook
    // takes it instead. Peeks that leave the message queued are skipped, or the job would be taken
    // and its pointer deleted twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && pMsg->message == WM_APP_JOB && !pMsg->hwnd)
    {
        pMsg->message = WM_NULL;
        auto* pJob = reinterpret_cast<std::shared_ptr<Job>*>(pMsg->lParam);
        std::shared_ptr<Job> job = *pJob;
        delete pJob;
        job->RunUnlessWithdrawn();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void PropertyFrameThread::OpenFrame()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HHOOK hHook = SetWindowsHookExA(WH_GETMESSAGE, &JobHook, nullptr, GetCurrentThreadId());
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists now
    // Jobs may be posted from here on: both the queue and the hook that picks them up are in
    // place.
    SetEvent(m_hHookReady);

    // The frame makes its pages by class identifier, through COM.
    ComPtr<IClassFactory> pFactory;
    DWORD dwCookie = 0;
    ComponentDll::Instance().GetClassObject(CLSID_QxFVCallbackAbout, IID_IClassFactory,
                                            reinterpret_cast<void**>(pFactory.put()));
    if (pFactory)
        CoRegisterClassObject(CLSID_QxFVCallbackAbout, pFactory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &dwCookie);

    ComPtr<IMFTransform> pTransform;
    HRESULT hr = ComponentDll::Instance().CreateTransform(pTransform.put());
    if (SUCCEEDED(hr))
    {
        IUnknown* pObject = pTransform.Get();
        // One class identifier per page: with m_cPages = 2 the frame makes two About pages from
        // the same factory.
        std::vector<CLSID> pages(m_cPages, CLSID_QxFVCallbackAbout);
        hr = OleCreatePropertyFrame(nullptr, 40, 40, L"Callback", 1, &pObject, static_cast<ULONG>(pages.size()),
                                    pages.data(), LOCALE_USER_DEFAULT, 0, nullptr);
    }
    m_hrFrame = FAILED(hr) ? hr : S_FALSE;

    // Released by hand because the destructors would run only after CoUninitialize.
    pTransform.Reset();
    if (dwCookie) CoRevokeClassObject(dwCookie);
    pFactory.Reset();
    if (hHook) UnhookWindowsHookEx(hHook);
    CoUninitialize();
}

std::shared_ptr<PropertyFrameThread::Job> PropertyFrameThread::Start(std::function<void()> fn)
{
    auto job = std::make_shared<Job>(std::move(fn));
    // A message carries only an integer, so a heap copy of the shared pointer travels in lParam.
    // JobHook deletes it, or this method does if the post fails.
    auto* pHandOver = new std::shared_ptr<Job>(job);
    if (!PostThreadMessageA(m_dwThreadId, WM_APP_JOB, 0, reinterpret_cast<LPARAM>(pHandOver)))
    {
        delete pHandOver;
        // Nobody will run this job, so waiters are let go at once.
        SetEvent(job->m_hDone);
    }
    return job;
}

// Call it from another thread: on the frame's own, the wait would block the loop that has to pick
// up the job, and fn would be withdrawn after 20 seconds.
void PropertyFrameThread::Run(std::function<void()> fn)
{
    const std::shared_ptr<Job> job = Start(std::move(fn));
    if (!job->Wait(20000)) job->Withdraw();
}

std::vector<HWND> PropertyFrameThread::PageWindows() const
{
    std::vector<HWND> pages;
    ThreadWindows all;
    EnumThreadWindows(m_dwThreadId, &ThreadWindows::Add, reinterpret_cast<LPARAM>(&all));
    for (HWND h : all.windows) EnumChildWindows(h, &CollectPage, reinterpret_cast<LPARAM>(&pages));
    return pages;
}

std::vector<HWND> PropertyFrameThread::MessageBoxes(const std::string& caption) const
{
    std::vector<HWND> boxes;
    ThreadWindows all;
    EnumThreadWindows(m_dwThreadId, &ThreadWindows::Add, reinterpret_cast<LPARAM>(&all));
    for (HWND h : all.windows)
    {
        char szCaption[MAX_PATH] = {};
        GetWindowTextA(h, szCaption, sizeof(szCaption));
        // The frame is a dialog too and could bear the same caption, so it is left out by handle.
        if (h != m_hFrame && IsDialogClass(h) && IsWindowVisible(h) && caption == szCaption) boxes.push_back(h);
    }
    return boxes;
}

std::string PropertyFrameThread::MessageBoxText(HWND hBox)
{
    std::string text;
    for (HWND h = GetWindow(hBox, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    {
        char szClass[16] = {}, szText[1024] = {};
        GetClassNameA(h, szClass, sizeof(szClass));
        if (lstrcmpiA(szClass, "Static") != 0) continue;
        GetWindowTextA(h, szText, sizeof(szText));
        // Labels are joined in window order with nothing between them: "Save" and "now?" give
        // "Savenow?".
        text += szText;
    }
    return text;
}
