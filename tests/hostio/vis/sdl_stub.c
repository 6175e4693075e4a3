// Stands in for SDL2 with every entry point of the window library but
// SDL_PauseAudio; initialisation fails, so the window stays unavailable.
// The others are never called and need no real signature.

int SDL_Init(unsigned flags) {
    (void)flags;
    return -1;
}

const char* SDL_GetError(void) {
    return "stub";
}

#define ZRK_STUB(name) \
    void name(void) {}

ZRK_STUB(SDL_Quit)
ZRK_STUB(SDL_RWFromFile)
ZRK_STUB(SDL_CreateWindow)
ZRK_STUB(SDL_CreateRenderer)
ZRK_STUB(SDL_CreateTexture)
ZRK_STUB(SDL_GetWindowID)
ZRK_STUB(SDL_GetWindowFlags)
ZRK_STUB(SDL_HideWindow)
ZRK_STUB(SDL_CreateTextureFromSurface)
ZRK_STUB(SDL_DestroyWindow)
ZRK_STUB(SDL_DestroyRenderer)
ZRK_STUB(SDL_DestroyTexture)
ZRK_STUB(SDL_SetRelativeMouseMode)
ZRK_STUB(SDL_RenderCopy)
ZRK_STUB(SDL_UpdateTexture)
ZRK_STUB(SDL_RenderPresent)
ZRK_STUB(SDL_GetWindowPixelFormat)
ZRK_STUB(SDL_ConvertSurface)
ZRK_STUB(SDL_GetWindowSurface)
ZRK_STUB(SDL_PeepEvents)
ZRK_STUB(SDL_PumpEvents)
ZRK_STUB(SDL_UpperBlit)
ZRK_STUB(SDL_ShowCursor)
ZRK_STUB(SDL_CreateRGBSurface)
ZRK_STUB(SDL_CreateRGBSurfaceFrom)
ZRK_STUB(SDL_LoadBMP_RW)
ZRK_STUB(SDL_MapRGB)
ZRK_STUB(SDL_SetColorKey)
ZRK_STUB(SDL_FillRect)
ZRK_STUB(SDL_PollEvent)
ZRK_STUB(SDL_LockSurface)
ZRK_STUB(SDL_UnlockSurface)
ZRK_STUB(SDL_FreeSurface)
ZRK_STUB(SDL_OpenAudio)
ZRK_STUB(SDL_CloseAudio)
