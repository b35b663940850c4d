// The shared services a scene is built with: non-owning references into the application object.
#pragma once

namespace zq
{

class Audio;
class BodyRenderer;
class DataFolder;
class GameData;
class ModelLibrary;
class ModelRenderer;
class Samplers;
class ServerSession;
struct Settings;
class TextureCache;
class SpriteBatch;
class UiCanvas;
class Window;
class WorkerPool;

/// Filled by the application in member order and valid for the application's whole life; every scene
/// constructor takes it by reference and hands the same reference to its successor.
struct SceneServices
{
    DataFolder& dataFolder; ///< index of the Data folder
    GameData& gameData;     ///< static game tables (empty in the launcher when they failed to load)
    TextureCache& textureCache;
    ModelLibrary& modelLibrary;
    ModelRenderer& modelRenderer;
    BodyRenderer& bodyRenderer;
    SpriteBatch& effects; ///< the depth-tested effects sprite batch: billboards, ribbons and glows of the world
    UiCanvas& uiCanvas;   ///< the interface canvas
    Audio& audio;
    ServerSession& session;
    Samplers& samplers;
    Settings& settings; ///< live settings; the main loop applies changes once per frame
    Window& window;
    WorkerPool& workerPool;
};

} // namespace zq
