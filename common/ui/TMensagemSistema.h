#pragma once

// The programs' modal message boxes. A handler can take the boxes over, so that an unattended
// run or a test answers them instead of a person: nothing here may ever wait for a click that
// will not come.

#include <QString>

#include <functional>

class TMensagemSistema {
public:
    // Same values as the Windows message-box flags, so a flag word written for the ERP's other
    // tools reads the same here. Combine one button set, one icon and optionally a default.
    enum Flag : int {
        Ok = 0x00,
        OkCancel = 0x01,
        AbortRetryIgnore = 0x02,
        YesNoCancel = 0x03,
        YesNo = 0x04,
        RetryCancel = 0x05,
        IconError = 0x10,
        IconQuestion = 0x20,
        IconWarning = 0x30,
        IconInformation = 0x40,
        DefaultButton2 = 0x100,
        DefaultButton3 = 0x200,
    };
    static constexpr int ButtonsMask = 0x0F;
    static constexpr int IconMask = 0xF0;
    static constexpr int DefaultButtonMask = 0xF00;

    // The button pressed, with the Windows return codes.
    enum Button : int {
        IdOk = 1,
        IdCancel = 2,
        IdAbort = 3,
        IdRetry = 4,
        IdIgnore = 5,
        IdYes = 6,
        IdNo = 7,
    };

    // Receives what the box would show and returns the button "pressed".
    using Handler = std::function<int(const QString& aTitulo, const QString& aMensagem, int aFlags)>;

    // Installs the handler for every later box (an empty one restores the real boxes) and returns
    // the one it replaces, so a caller can put it back.
    static Handler setHandler(Handler handler);

    // Without a handler: the modal box on the GUI thread (a call from another thread waits for
    // it there). Without a QApplication, the text goes to the log and the box's default button
    // is returned.
    static int Mensagem(const QString& aTitulo, const QString& aMensagem, int aFlags);
    static int MensagemAlerta(const QString& aMensagem);
    static int MensagemInformacao(const QString& aMensagem);

    // The button Enter would press: the first of the set unless a default flag says otherwise.
    static int defaultButton(int aFlags);

    TMensagemSistema() = delete;
};
