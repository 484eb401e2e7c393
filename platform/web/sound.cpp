// SPDX-License-Identifier: MIT
// One voice on the page's Web Audio: the context made at the player's
// first gesture, each effect decoded by the browser and kept by its path.
#include "platform/web/sound.h"

#include <emscripten/emscripten.h>

#include <new>

#include "platform/shared/sound_wave.h"

namespace kvelt::web {

namespace {

// The voice's state lives on the module, beside the page's other state:
// the context (none until the first gesture), the decoded effects by path,
// the source playing, the count of sound calls (so that an effect decoded
// after a later call is not started late) and the timer that suspends the
// context after a quiet second. A context made in a gesture's own handler
// runs at once; the window hears the gesture first, while capturing, so
// the context is there for the key's own first sound.
EM_JS(void, ListenForFirstGesture, (), {
    const voice = Module['kveltVoice'] = {context : null, clips : new Map(), source : null, calls : 0,
                                          rest : null, closed : false};
    const gestures = [ 'keydown', 'mousedown', 'pointerdown', 'touchend', 'click' ];
    voice.restSoon = function() {
        clearTimeout(voice.rest);
        voice.rest = setTimeout(function() {
            if (voice.context && !voice.source) voice.context.suspend().catch(function() {});
        }, 1000);
    };
    voice.start = function(buffer) {
        if (voice.source) {
            voice.source.onended = null;
            voice.source.stop();
            voice.source.disconnect();
            voice.source = null;
        }
        if (!buffer) {
            voice.restSoon();
            return;
        }
        clearTimeout(voice.rest);
        const context = voice.context;
        if (context.state !== 'running') context.resume().catch(function() {});
        const source = context.createBufferSource();
        source.buffer = buffer;
        source.connect(context.destination);
        source.onended = function() {
            if (voice.source !== source) return;
            source.disconnect();
            voice.source = null;
            voice.restSoon();
        };
        source.start();
        voice.source = source;
    };
    voice.wake = function() {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (voice.context || voice.closed || !Context) return;
        try {
            voice.context = new Context();
        } catch (error) {
            console.warn('kvelt: no sound: ' + error);
            return;
        }
        for (const type of gestures) window.removeEventListener(type, voice.wake, true);
        // Some engines make it suspended even in a gesture's handler.
        voice.context.resume().catch(function() {});
        voice.restSoon();
    };
    for (const type of gestures) window.addEventListener(type, voice.wake, true);
});

// Starts the effect kept for `path` and returns 1; 1 too where there is no
// context yet, which plays nothing. 0 where the effect is not kept: the
// caller hands over the file's bytes.
EM_JS(int, PlayKept, (const char* path), {
    const voice = Module['kveltVoice'];
    voice.calls++;
    if (!voice.context) return 1;
    const kept = voice.clips.get(UTF8ToString(path));
    if (!kept) return 0;
    voice.start(kept);
    return 1;
});

// Decodes a file's bytes (none for a file that could not be read) and
// plays the effect, unless a later sound call came first. What does not
// decode is not kept, so the next call tries it again.
EM_JS(void, PlayBytes, (const char* path, const unsigned char* bytes, int size), {
    const voice = Module['kveltVoice'];
    const call = voice.calls;
    const name = UTF8ToString(path);
    if (size === 0) {
        voice.start(null);
        return;
    }
    const copy = HEAPU8.slice(bytes, bytes + size).buffer;
    voice.context.decodeAudioData(copy).then(
        function(buffer) {
            if (voice.closed) return;
            voice.clips.set(name, buffer);
            if (voice.calls === call) voice.start(buffer);
        },
        function(error) {
            console.warn('kvelt: ' + name + ' does not decode: ' + error);
            if (!voice.closed && voice.calls === call) voice.start(null);
        });
});

EM_JS(void, CloseVoice, (), {
    const voice = Module['kveltVoice'];
    voice.closed = true;
    clearTimeout(voice.rest);
    for (const type of [ 'keydown', 'mousedown', 'pointerdown', 'touchend', 'click' ]) {
        window.removeEventListener(type, voice.wake, true);
    }
    if (voice.source) voice.source.onended = null;
    if (voice.context) voice.context.close().catch(function() {});
});

}  // namespace

Sound::Sound(std::string programFolder) : programFolder_(std::move(programFolder)) { ListenForFirstGesture(); }

Sound::~Sound() { CloseVoice(); }

void Sound::Play(std::string_view path) {
    const std::string hostPath = HostPath(programFolder_, path);
    if (PlayKept(hostPath.c_str()) != 0) {
        return;
    }
    // The preloaded files are in memory: reading one is a copy.
    WaveFile file;
    try {
        file = ReadWaveFile(hostPath);
    } catch (const std::bad_alloc&) {
        file = {};
    }
    PlayBytes(hostPath.c_str(), file.bytes.data(), static_cast<int>(file.bytes.size()));
}

}  // namespace kvelt::web
