// The OpenGL 3.3 core backend: turns validated calls into GL calls on the current context.
#include "graphics/gpu/Backend.hpp"
#include "graphics/gpu/Gpu.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace zq::gpu::opengl
{
namespace
{

// Creation and updates bind textures on a unit that draws never use, so they cannot disturb the bindings
// of a draw in progress.
constexpr GLenum kScratchTextureUnit = GL_TEXTURE0 + kMaxViews;
constexpr GLenum kMaxAnisotropyParam = 0x84FE; // GL_TEXTURE_MAX_ANISOTROPY
constexpr GLenum kMaxAnisotropyLimit = 0x84FF; // GL_MAX_TEXTURE_MAX_ANISOTROPY

// What a vertex attribute was last given, so that a draw re-specifies only the attributes whose buffer, place or
// layout changed (those of the instance buffer, which moves on with each draw, and those of a new mesh).
struct AttributeState
{
    // Zero means nothing has been specified yet, so the first real buffer differs from it and gets
    // its pointer set.
    GLuint buffer = 0;
    // The attribute's offset within the vertex plus the offset at which its buffer was bound.
    std::uintptr_t offset = 0;
    VertexFormat format = VertexFormat::Invalid;
    int stride = 0;
    // 0 steps the attribute once per vertex; n above 0 steps it once every n instances.
    GLuint divisor = 0;

    friend bool operator==(const AttributeState&, const AttributeState&) = default;
};

// What this backend last set on the context, kept so that repeated state can be skipped. The
// skipping works only while the program, the vertex array and its attributes are changed through
// this code alone.
struct GlState
{
    GLuint vertexArray = 0;
    /// One buffer for the frame's uniform blocks: each apply writes its bytes at the offset the front half
    /// gives it and binds that range.
    GLuint uniformBuffer = 0;
    // Remembered so that commit can allocate storage of the same size again.
    GLsizeiptr uniformBufferSize = 0;
    // Whether clip-space depth runs 0..1; when false, createShader rewrites the vertex shader
    // instead.
    bool clipControl = false;
    GLuint program = 0;
    // Bit i is set while attribute array i is enabled.
    std::uint32_t enabledAttribs = 0;
    AttributeState attributes[kMaxVertexAttributes] = {};
    // The element buffer bound in the one vertex array, or 0 for none.
    GLuint elementBuffer = 0;
    bool orphanStreams = true; ///< stream buffers (and the uniform buffer, once a frame) get fresh storage
};

GlState gl;

// Creation functions call this first, so that an error left behind by earlier calls is not blamed
// on the new resource. GL may hold several error flags, hence the loop.
void drainErrors()
{
    while (glGetError() != GL_NO_ERROR)
    {
    }
}

// Reports whether a GL error is pending, and writes the message only if so. The code is printed in
// decimal, so GL_OUT_OF_MEMORY (0x0505) reads 1285. Further pending errors are discarded, so the
// next check starts from none.
bool failedWith(std::string& error, const char* what)
{
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR)
    {
        return false;
    }
    drainErrors();
    error = std::string(what) + " failed with GL error " + std::to_string(code);
    return true;
}

// >>setup

LogItem setup(const Desc& desc, BackendInfo& info)
{
    const int version = epoxy_gl_version();
    // The version is ten times the major number plus the minor, so 3.3 is 33; 0 means that no
    // context is current.
    if (version == 0)
    {
        return LogItem::NoGlContext;
    }
    // OpenGL ES uses the same numbering, so the number alone would not keep an ES context out.
    if (version < 33 || !epoxy_is_desktop_gl())
    {
        return LogItem::GlVersionTooOld;
    }
    // Starts from an empty cache, since what was remembered earlier may belong to another context.
    gl = GlState{};
    drainErrors();
    // Clip control is core from 4.5 and an extension before that. The description can turn it off,
    // which selects the shader rewrite even on a driver that has it.
    const bool hasClipControl = version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    gl.clipControl = hasClipControl && !desc.disableClipControl;
    if (hasClipControl)
    {
        // Reset as well as set: another setup on the same context may have chosen differently.
        glClipControl(GL_LOWER_LEFT, gl.clipControl ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE);
    }
    info.clipControl = gl.clipControl;
    // A software rasteriser fetches and shades vertices when the draw is made, on the calling thread, so
    // writing a vertex buffer in place never waits for earlier draws. There, fresh storage for each update only
    // costs a new zero-filled allocation of the whole buffer (megabytes a frame for the sprite batches).
    gl.orphanStreams = !softwareRasteriser();

    // 256 stays in place if the query fails to write a value, and the check below also replaces a
    // zero or negative answer.
    GLint alignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    info.uniformAlignment = alignment > 0 ? alignment : 256;

    // 1 means no anisotropic filtering; the limit is queried only where the version or an
    // extension defines it, because the query is an error elsewhere.
    info.maxAnisotropy = 1;
    if (version >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
    {
        GLfloat limit = 1.0f;
        glGetFloatv(kMaxAnisotropyLimit, &limit);
        info.maxAnisotropy = limit >= 1.0f ? static_cast<int>(limit) : 1;
    }

    // The core profile needs a bound vertex array for attribute pointers and draws. This one stays
    // bound until shutdown, so the cached attributes describe it alone.
    glGenVertexArrays(1, &gl.vertexArray);
    glBindVertexArray(gl.vertexArray);
    glGenBuffers(1, &gl.uniformBuffer);
    gl.uniformBufferSize = static_cast<GLsizeiptr>(desc.uniformBufferSize);
    glBindBuffer(GL_UNIFORM_BUFFER, gl.uniformBuffer);
    // Allocates the space without contents; applyUniforms fills it one range at a time.
    glBufferData(GL_UNIFORM_BUFFER, gl.uniformBufferSize, nullptr, GL_STREAM_DRAW);
    // Rows of image data are taken as tightly packed, with no padding at their ends.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glDisable(GL_STENCIL_TEST);
    // Running out of memory here refuses the device; other errors left by the steps above are
    // dropped by drainErrors.
    if (glGetError() == GL_OUT_OF_MEMORY)
    {
        return LogItem::DeviceRefused;
    }
    drainErrors();
    return LogItem::Ok;
}

// Deletes only the two objects that setup created, so the context must still be current. Buffers,
// textures, samplers and programs held in slots have destroy functions of their own.
void shutdown()
{
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &gl.vertexArray);
    glDeleteBuffers(1, &gl.uniformBuffer);
    glUseProgram(0);
    gl = GlState{};
}

// >>buffers

GLenum bufferUsage(Usage usage)
{
    // Only a hint to the driver about how often the contents change; anything but Dynamic and
    // Stream counts as static.
    switch (usage)
    {
    case Usage::Dynamic:
        return GL_DYNAMIC_DRAW;
    case Usage::Stream:
        return GL_STREAM_DRAW;
    default:
        return GL_STATIC_DRAW;
    }
}

// Every buffer is filled through GL_ARRAY_BUFFER: the element-array binding belongs to the vertex array
// object and is set only when bindings are applied.
bool createBuffer(BufferSlot& slot, const BufferDesc& desc, std::string& error)
{
    drainErrors();
    glGenBuffers(1, &slot.glBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, slot.glBuffer);
    const auto size = static_cast<GLsizeiptr>(slot.size);
    // Data that covers the whole buffer goes in with the allocation. Shorter data is written after
    // it: 256 bytes into a buffer of 1024 leave the last 768 undefined.
    const bool whole = desc.data.ptr != nullptr && desc.data.size == slot.size;
    glBufferData(GL_ARRAY_BUFFER, size, whole ? desc.data.ptr : nullptr, bufferUsage(slot.usage));
    if (!whole && desc.data.ptr != nullptr && desc.data.size > 0)
    {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(desc.data.size), desc.data.ptr);
    }
    // On failure the name is deleted and set back to 0, so the slot holds no GL object; GL ignores
    // the deletion of name 0.
    if (failedWith(error, "glBufferData"))
    {
        glDeleteBuffers(1, &slot.glBuffer);
        slot.glBuffer = 0;
        return false;
    }
    return true;
}

void destroyBuffer(BufferSlot& slot)
{
    // Deleting a buffer detaches it from the vertex array, and a later buffer may get its name.
    for (AttributeState& attribute : gl.attributes)
    {
        attribute = attribute.buffer == slot.glBuffer ? AttributeState{} : attribute;
    }
    // GL also drops a deleted buffer from the bound vertex array's element binding, so 0 is what
    // the context now holds.
    gl.elementBuffer = gl.elementBuffer == slot.glBuffer ? 0 : gl.elementBuffer;
    glDeleteBuffers(1, &slot.glBuffer);
    slot.glBuffer = 0;
}

void updateBuffer(BufferSlot& slot, Range data)
{
    glBindBuffer(GL_ARRAY_BUFFER, slot.glBuffer);
    if (slot.usage == Usage::Stream && gl.orphanStreams)
    {
        // Orphan the old storage so that the driver need not wait for draws still reading it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(slot.size), nullptr, GL_STREAM_DRAW);
    }
    // Writes from the start of the buffer. When the data is shorter than the buffer, the bytes
    // after it keep their old contents, or are undefined if the storage was just orphaned.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size), data.ptr);
}

// >>images

struct TexelFormat
{
    // How the texture is stored; the two fields below describe the layout of the data handed in.
    GLint internal;
    GLenum format;
    GLenum type;
};

// Creation and update share this mapping, so both read the caller's data in the same layout. Any
// format other than Rgba32F is handled as four unsigned bytes.
TexelFormat texelFormat(PixelFormat format)
{
    if (format == PixelFormat::Rgba32F)
    {
        return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// Halves the side once per level and stops at 1, as GL requires of a mip chain: a 64x16 image at
// level 5 is 2x1, since 16 >> 5 is 0 and is raised to 1.
int levelSide(int side, int level)
{
    const int value = side >> level;
    return value > 0 ? value : 1;
}

// Allocates every level of the chain and uploads those that have data; a null pointer leaves that
// level's texels undefined until updateImage fills them.
bool createImage(ImageSlot& slot, const ImageDesc& desc, std::string& error)
{
    drainErrors();
    const TexelFormat f = texelFormat(slot.pixelFormat);
    glGenTextures(1, &slot.glTexture);
    glActiveTexture(kScratchTextureUnit);
    glBindTexture(GL_TEXTURE_2D, slot.glTexture);
    for (int level = 0; level < slot.numMipmaps; ++level)
    {
        glTexImage2D(GL_TEXTURE_2D, level, f.internal, levelSide(slot.width, level), levelSide(slot.height, level), 0,
                     f.format, f.type, desc.data.mipLevels[level].ptr);
    }
    // The texture's own state serves reads without a sampler (texelFetch): complete at its level count.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default last level is 1000, and with a mipmap filter a texture lacking part of its
    // chain counts as incomplete. Capping at the last allocated level lets a one-level image work
    // with the samplers made here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, slot.numMipmaps - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Leaves the scratch unit empty, so later calls on that unit cannot change this texture by
    // accident.
    glBindTexture(GL_TEXTURE_2D, 0);
    if (failedWith(error, "glTexImage2D"))
    {
        glDeleteTextures(1, &slot.glTexture);
        slot.glTexture = 0;
        return false;
    }
    return true;
}

void destroyImage(ImageSlot& slot)
{
    glDeleteTextures(1, &slot.glTexture);
    slot.glTexture = 0;
}

// Replaces texels in the existing storage; levels with a null pointer keep their contents.
void updateImage(ImageSlot& slot, const ImageData& data)
{
    const TexelFormat f = texelFormat(slot.pixelFormat);
    glActiveTexture(kScratchTextureUnit);
    glBindTexture(GL_TEXTURE_2D, slot.glTexture);
    for (int level = 0; level < slot.numMipmaps; ++level)
    {
        if (data.mipLevels[level].ptr != nullptr)
        {
            // Level 0 may come as a run of its rows only (checked by the front half).
            const int width = levelSide(slot.width, level);
            const std::size_t rowBytes =
                static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelFormatSize(slot.pixelFormat));
            // Only level 0 can start below its top row; the other levels are written from row 0.
            const int firstRow = level == 0 ? data.firstRow : 0;
            // Takes the smaller of the rows left in the level and the whole rows in the data. At
            // height 256 and first row 200, data for 100 rows still writes only 56, so the upload
            // stays inside the level.
            const int rows = std::min(levelSide(slot.height, level) - firstRow,
                                      static_cast<int>(data.mipLevels[level].size / rowBytes));
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, firstRow, width, rows, f.format, f.type,
                            data.mipLevels[level].ptr);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Views have no GL object in this backend: applyBindings binds the image's texture directly, so
// there is nothing to create or destroy.
void createView(ViewSlot&, const ImageSlot&) {}

void destroyView(ViewSlot&) {}

// >>samplers

GLint minFilter(Filter filter, Filter mipmap)
{
    // GL packs both filters into one value, and each result here uses mipmaps. Images with a
    // single level still work because createImage limits their level range.
    if (filter == Filter::Linear)
    {
        return mipmap == Filter::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    }
    return mipmap == Filter::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

GLint wrapMode(Wrap wrap)
{
    switch (wrap)
    {
    case Wrap::ClampToEdge:
        return GL_CLAMP_TO_EDGE;
    case Wrap::MirroredRepeat:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

// A bound sampler overrides the texture's own filter and wrap settings, so one image can be read
// in different ways by different draws.
bool createSampler(SamplerSlot& slot, std::string& error)
{
    drainErrors();
    const SamplerDesc& d = slot.desc;
    glGenSamplers(1, &slot.glSampler);
    const GLuint s = slot.glSampler;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter(d.minFilter, d.mipmapFilter));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, d.magFilter == Filter::Linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrapMode(d.wrapU));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrapMode(d.wrapV));
    // The third direction has no effect on the 2D textures created here.
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, wrapMode(d.wrapW));
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.minLod);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.maxLod);
    // Set only when asked for: without the extension this parameter is an invalid enum, and the
    // error check below would then reject the whole sampler.
    if (d.maxAnisotropy > 1)
    {
        glSamplerParameterf(s, kMaxAnisotropyParam, static_cast<GLfloat>(d.maxAnisotropy));
    }
    if (failedWith(error, "glSamplerParameter"))
    {
        glDeleteSamplers(1, &slot.glSampler);
        slot.glSampler = 0;
        return false;
    }
    return true;
}

void destroySampler(SamplerSlot& slot)
{
    glDeleteSamplers(1, &slot.glSampler);
    slot.glSampler = 0;
}

// >>shaders

/// Without glClipControl the vertex shader's 0..1 depth is moved to GL's -1..1 after the shader's own main.
std::string withDepthRemap(const std::string& source)
{
    std::size_t at = 0;
    while ((at = source.find("void main", at)) != std::string::npos)
    {
        // 9 is the length of "void main".
        const std::size_t after = at + 9;
        // The next character must open the parameter list or be a blank, so a longer name such as
        // "void mainImage" is passed over and the search goes on behind it.
        if (after < source.size() && (source[after] == '(' || source[after] == ' ' || source[after] == '\t'))
        {
            std::string out = source;
            out.replace(at, 9, "void zqUserMain");
            // Computes z' = 2z - w before the perspective divide. With w = 2, a z of 0 becomes -2,
            // 1 becomes 0 and 2 becomes 2, so depths 0, 0.5 and 1 turn into -1, 0 and 1.
            out += "\nvoid main()\n{\n    zqUserMain();\n    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n}\n";
            return out;
        }
        at = after;
    }
    // No main was found: the source is returned unchanged and left for the GL compiler and linker
    // to judge.
    return source;
}

// Returns the compiler's messages, or an empty string when there are none. The length GL reports
// includes the closing zero byte, so the text is cut at the first zero.
std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
    {
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    }
    return text;
}

// The same steps as shaderLog, for the messages of the link step.
std::string programLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
    {
        glGetProgramInfoLog(program, length, nullptr, text.data());
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    }
    return text;
}

// Returns the new shader, which the caller must delete, or 0 with the compiler's log in error
// behind a prefix that names the stage.
GLuint compile(GLenum stage, const std::string& source, std::string& error)
{
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    // A null length array tells GL that the text ends at its zero byte.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Gives each block the binding point equal to its slot number, which is where applyUniforms later
// binds its range. Must run after linking, when block indices and sizes are known.
bool bindUniformBlocks(GLuint program, const ShaderDesc& desc, std::string& error)
{
    for (int slot = 0; slot < kMaxUniformBlocks; ++slot)
    {
        const ShaderUniformBlock& block = desc.uniformBlocks[slot];
        if (block.stage == ShaderStage::None || block.glslName == nullptr)
        {
            continue;
        }
        const GLuint index = glGetUniformBlockIndex(program, block.glslName);
        if (index == GL_INVALID_INDEX)
        {
            continue; // unused by the source and removed by the compiler
        }
        glUniformBlockBinding(program, index, static_cast<GLuint>(slot));
        GLint size = 0;
        glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        // The source's block may be smaller than declared but not larger: 80 bytes declared as 64
        // fail, because the range bound later would not cover the block, while 80 declared as 96
        // pass.
        if (size > static_cast<GLint>(block.size))
        {
            error = "uniform block " + std::string(block.glslName) + " is " + std::to_string(size) +
                    " bytes in the source, declared " + std::to_string(block.size);
            return false;
        }
    }
    return true;
}

// Compiles both stages, links them, then fixes the program's uniform blocks and texture units, so
// that later binding works by slot number alone. Each failure path deletes what was made so far,
// leaves the message in error and does not touch the slot.
bool createShader(ShaderSlot& slot, const ShaderDesc& desc, std::string& error)
{
    std::string vertexSource = desc.vertexFunc.source;
    if (!gl.clipControl)
    {
        vertexSource = withDepthRemap(vertexSource);
    }
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (vertex == 0)
    {
        return false;
    }
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, desc.fragmentFunc.source, error);
    if (fragment == 0)
    {
        glDeleteShader(vertex);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute i gets location i, the number applyBindings uses. Locations take effect only at
    // link time, so this has to come before glLinkProgram.
    for (int i = 0; i < kMaxVertexAttributes; ++i)
    {
        if (desc.attrs[i].glslName != nullptr)
        {
            glBindAttribLocation(program, static_cast<GLuint>(i), desc.attrs[i].glslName);
        }
    }
    glLinkProgram(program);
    // The program keeps its attached shaders alive, so they can be deleted here whether or not the
    // link succeeded; GL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        error = "link: " + programLog(program);
        glDeleteProgram(program);
        return false;
    }
    if (!bindUniformBlocks(program, desc, error))
    {
        glDeleteProgram(program);
        return false;
    }
    // glUniform1i acts on the program in use, so the new one is made current for a moment. The
    // cached program is put back afterwards, which keeps gl.program true.
    glUseProgram(program);
    for (int i = 0; i < kMaxViews; ++i)
    {
        if (desc.views[i].stage != ShaderStage::None && desc.views[i].glslName != nullptr)
        {
            const GLint location = glGetUniformLocation(program, desc.views[i].glslName);
            // The location is -1 when the compiler removed a texture the source does not use.
            if (location >= 0)
            {
                // Sampler uniform i reads texture unit i, the unit on which applyBindings puts
                // view i.
                glUniform1i(location, i);
            }
        }
    }
    glUseProgram(gl.program);
    slot.glProgram = program;
    return true;
}

// A program in use is freed only once it is no longer current, so it is unbound first. Clearing
// the cache also matters because a later program may get the same name, and useProgram would then
// skip binding it.
void destroyShader(ShaderSlot& slot)
{
    if (gl.program == slot.glProgram)
    {
        glUseProgram(0);
        gl.program = 0;
    }
    glDeleteProgram(slot.glProgram);
    slot.glProgram = 0;
}

// Copies the program's name only. The shader slot still owns the program, so destroying the shader
// leaves its pipelines without a usable one.
void createPipeline(PipelineSlot& slot, const ShaderSlot& shader)
{
    slot.glProgram = shader.glProgram;
}

// Nothing to free: the program belongs to the shader, and the other state is plain data in the
// slot.
void destroyPipeline(PipelineSlot&) {}

// >>pass

void beginPass(const Pass& pass)
{
    glBindFramebuffer(GL_FRAMEBUFFER, pass.swapchain.glFramebuffer);
    glViewport(0, 0, pass.swapchain.width, pass.swapchain.height);
    // The scissor test stays on for the whole pass. Opening the rectangle to the full size first
    // matters because glClear obeys it, and the last rectangle of an earlier pass would otherwise
    // limit the clear.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, pass.swapchain.width, pass.swapchain.height);
    GLbitfield mask = 0;
    const PassAction& a = pass.action;
    if (a.color.loadAction == LoadAction::Clear)
    {
        // glClear also obeys the write masks, and the last pipeline may have turned some channels
        // off. The depth and stencil masks are opened below for the same reason.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(a.color.clearValue.r, a.color.clearValue.g, a.color.clearValue.b, a.color.clearValue.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (a.depth.loadAction == LoadAction::Clear)
    {
        glDepthMask(GL_TRUE);
        glClearDepth(a.depth.clearValue);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (a.stencil.loadAction == LoadAction::Clear)
    {
        glStencilMask(0xFF);
        glClearStencil(a.stencil.clearValue);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // With nothing to clear, the framebuffer keeps its earlier contents.
    if (mask != 0)
    {
        glClear(mask);
    }
}

// GL's window origin is the bottom left; our rectangles start at the top left.
void applyViewport(int x, int y, int width, int height, int passHeight)
{
    // Flips the y axis: in a pass 480 high, a rectangle at y 10 with height 100 has its lower edge
    // at 480 - 110 = 370 from the bottom.
    glViewport(x, passHeight - (y + height), width, height);
}

// The same flip as for the viewport; a rectangle over the full height starts at 0 in both systems.
void applyScissorRect(int x, int y, int width, int height, int passHeight)
{
    glScissor(x, passHeight - (y + height), width, height);
}

// Serves the depth and the stencil test; a value not listed lets everything pass.
GLenum compareFunc(CompareFunc f)
{
    switch (f)
    {
    case CompareFunc::Never:
        return GL_NEVER;
    case CompareFunc::Less:
        return GL_LESS;
    case CompareFunc::Equal:
        return GL_EQUAL;
    case CompareFunc::LessEqual:
        return GL_LEQUAL;
    case CompareFunc::Greater:
        return GL_GREATER;
    case CompareFunc::NotEqual:
        return GL_NOTEQUAL;
    case CompareFunc::GreaterEqual:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Any value not listed becomes a factor of one.
GLenum blendFactor(BlendFactor f)
{
    switch (f)
    {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::SrcColor:
        return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstColor:
        return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturated:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

GLenum blendOp(BlendOp op)
{
    switch (op)
    {
    case BlendOp::Subtract:
        return GL_FUNC_SUBTRACT;
    case BlendOp::ReverseSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min:
        return GL_MIN;
    case BlendOp::Max:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Skips the GL call when the program is already current. destroyShader resets the cached name,
// which keeps this comparison valid.
void useProgram(GLuint program)
{
    if (gl.program != program)
    {
        glUseProgram(program);
        gl.program = program;
    }
}

// Apart from the program, all state is set on each call without comparing, and disabled features
// are switched off explicitly, so nothing carries over from the previous pipeline.
void applyPipeline(const PipelineSlot& p)
{
    useProgram(p.glProgram);
    // Stays enabled even for pipelines that accept any depth, because GL writes depth only while
    // the test is on. An Always comparison gives the effect of having no test.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compareFunc(p.depthCompare));
    glDepthMask(p.depthWrite ? GL_TRUE : GL_FALSE);
    if (p.stencil.enabled)
    {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(compareFunc(p.stencil.compare), p.stencil.reference, 0xFF);
        // Only Zero and Replace change the stencil; any other operation keeps it.
        const GLenum onPass = p.stencil.depthPass == StencilOp::Zero      ? GL_ZERO
                              : p.stencil.depthPass == StencilOp::Replace ? GL_REPLACE
                                                                          : GL_KEEP;
        glStencilOp(GL_KEEP, GL_KEEP, onPass);
        // With nothing to write the mask is closed. beginPass opens it again before a stencil
        // clear.
        glStencilMask(onPass == GL_KEEP ? 0x00 : 0xFF);
    }
    else
    {
        glDisable(GL_STENCIL_TEST);
    }
    if (p.cullMode == CullMode::None)
    {
        glDisable(GL_CULL_FACE);
    }
    else
    {
        glEnable(GL_CULL_FACE);
        glCullFace(p.cullMode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    glFrontFace(p.faceWinding == FaceWinding::Ccw ? GL_CCW : GL_CW);
    if (p.blend.enabled)
    {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(blendFactor(p.blend.srcFactorRgb), blendFactor(p.blend.dstFactorRgb),
                            blendFactor(p.blend.srcFactorAlpha), blendFactor(p.blend.dstFactorAlpha));
        // Min and Max ignore the blend factors set above.
        glBlendEquationSeparate(blendOp(p.blend.opRgb), blendOp(p.blend.opAlpha));
    }
    else
    {
        glDisable(GL_BLEND);
    }
    const auto bits = static_cast<unsigned>(p.writeMask);
    // None is compared as a whole value, so whatever bits it has cannot enable a channel. In other
    // masks bits 1, 2, 4 and 8 stand for red, green, blue and alpha, so a value of 5 writes red
    // and blue.
    const bool none = p.writeMask == ColorMask::None;
    glColorMask(!none && (bits & 1u) != 0, !none && (bits & 2u) != 0, !none && (bits & 4u) != 0,
                !none && (bits & 8u) != 0);
}

// How GL should read one attribute: its component count and type, and how the numbers reach the
// shader.
struct AttributeFormat
{
    GLint components;
    GLenum type;
    // Scales integers to the range of a float fraction, so an unsigned byte of 255 arrives as 1.0.
    GLboolean normalized;
    // Selects glVertexAttribIPointer, which passes whole numbers through unconverted; the shader
    // input must then be an integer type.
    bool integer;
};

// The formats ending in N arrive as scaled floats, the other byte, short and int formats as
// integers: a byte of 255 is 255 in UByte4 but 1.0 in UByte4N.
AttributeFormat attributeFormat(VertexFormat f)
{
    switch (f)
    {
    case VertexFormat::Float:
        return {1, GL_FLOAT, GL_FALSE, false};
    case VertexFormat::Float2:
        return {2, GL_FLOAT, GL_FALSE, false};
    case VertexFormat::Float3:
        return {3, GL_FLOAT, GL_FALSE, false};
    case VertexFormat::Float4:
        return {4, GL_FLOAT, GL_FALSE, false};
    case VertexFormat::UByte4:
        return {4, GL_UNSIGNED_BYTE, GL_FALSE, true};
    case VertexFormat::UByte4N:
        return {4, GL_UNSIGNED_BYTE, GL_TRUE, false};
    case VertexFormat::Short2:
        return {2, GL_SHORT, GL_FALSE, true};
    case VertexFormat::Short2N:
        return {2, GL_SHORT, GL_TRUE, false};
    case VertexFormat::Short4:
        return {4, GL_SHORT, GL_FALSE, true};
    case VertexFormat::Short4N:
        return {4, GL_SHORT, GL_TRUE, false};
    case VertexFormat::Int:
        return {1, GL_INT, GL_FALSE, true};
    case VertexFormat::UInt:
        return {1, GL_UNSIGNED_INT, GL_FALSE, true};
    case VertexFormat::Invalid:
        break;
    }
    return {4, GL_FLOAT, GL_FALSE, false};
}

// With a buffer bound, GL reads its pointer parameters as byte offsets into that buffer; this
// makes the required cast in one place.
const void* byteOffset(std::uintptr_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

// Brings the vertex array, the element buffer and the texture units in line with the pipeline's
// needs. It relies on the earlier validation: each buffer, image and sampler the pipeline refers
// to is used without a null check.
void applyBindings(const PipelineSlot& p, const ResolvedBindings& b)
{
    std::uint32_t enabled = 0;
    for (int i = 0; i < kMaxVertexAttributes; ++i)
    {
        const ResolvedAttribute& attr = p.attrs[i];
        if (!attr.used)
        {
            continue;
        }
        const int buffer = attr.bufferIndex;
        enabled |= 1u << i;
        // The full state this draw needs. An attribute at offset 12 in a buffer bound at 256 is
        // read from byte 268, so moving the binding alone is enough to make the state differ.
        const AttributeState wanted{
            b.vertexBuffers[buffer]->glBuffer, static_cast<std::uintptr_t>(attr.offset + b.vertexBufferOffsets[buffer]),
            attr.format, p.strides[buffer],
            p.stepFuncs[buffer] == VertexStep::PerInstance ? static_cast<GLuint>(p.stepRates[buffer]) : 0u};
        AttributeState& current = gl.attributes[i];
        if (wanted == current)
        {
            continue;
        }
        // The pointer calls below capture whichever buffer is bound to GL_ARRAY_BUFFER at that
        // moment, so this bind must come first.
        glBindBuffer(GL_ARRAY_BUFFER, wanted.buffer);
        const AttributeFormat f = attributeFormat(wanted.format);
        const auto index = static_cast<GLuint>(i);
        if (f.integer)
        {
            glVertexAttribIPointer(index, f.components, f.type, wanted.stride, byteOffset(wanted.offset));
        }
        else
        {
            glVertexAttribPointer(index, f.components, f.type, f.normalized, wanted.stride, byteOffset(wanted.offset));
        }
        if (wanted.divisor != current.divisor)
        {
            glVertexAttribDivisor(index, wanted.divisor);
        }
        current = wanted;
    }
    // Switches only the arrays that differ from the last call. Arrays the pipeline does not use
    // are turned off, so a draw does not fetch from buffers left over from another pipeline.
    for (int i = 0; i < kMaxVertexAttributes; ++i)
    {
        const std::uint32_t bit = 1u << i;
        if ((enabled & bit) != 0 && (gl.enabledAttribs & bit) == 0)
        {
            glEnableVertexAttribArray(static_cast<GLuint>(i));
        }
        else if ((enabled & bit) == 0 && (gl.enabledAttribs & bit) != 0)
        {
            glDisableVertexAttribArray(static_cast<GLuint>(i));
        }
    }
    gl.enabledAttribs = enabled;
    // A draw without an index buffer unbinds the previous one.
    const GLuint elements = b.indexBuffer != nullptr ? b.indexBuffer->glBuffer : 0;
    if (elements != gl.elementBuffer)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
        gl.elementBuffer = elements;
    }
    for (int i = 0; i < kMaxViews; ++i)
    {
        // -2 marks a view the pipeline does not use; its unit is left as it was.
        if (p.viewSampler[i] == -2)
        {
            continue;
        }
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, b.images[i]->glTexture);
        const int sampler = p.viewSampler[i];
        // A negative sampler index binds sampler 0, which means none, so the nearest filtering set
        // in createImage applies.
        glBindSampler(static_cast<GLuint>(i), sampler >= 0 ? b.samplers[sampler]->glSampler : 0);
    }
}

// The front half hands each apply of a frame a range of its own, past the ones before (and keeps the frame's
// total within the buffer), so a write never touches bytes an issued draw reads; commit gives the buffer fresh
// storage for the next frame.
void applyUniforms(int slot, Range data, int offset)
{
    glBindBuffer(GL_UNIFORM_BUFFER, gl.uniformBuffer);
    glBufferSubData(GL_UNIFORM_BUFFER, offset, static_cast<GLsizeiptr>(data.size), data.ptr);
    // Exposes only the bytes just written: 80 bytes at offset 256 make bytes 256 to 335 visible at
    // this slot. The offset must be a multiple of the alignment that setup reported.
    glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), gl.uniformBuffer, offset,
                      static_cast<GLsizeiptr>(data.size));
}

GLenum primitiveMode(PrimitiveType type)
{
    switch (type)
    {
    case PrimitiveType::Points:
        return GL_POINTS;
    case PrimitiveType::Lines:
        return GL_LINES;
    case PrimitiveType::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveType::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLES;
    }
}

// Uses the instanced calls throughout; with one instance they draw the same as the plain ones.
void draw(const PipelineSlot& p, int indexBufferOffset, int baseElement, int numElements, int numInstances)
{
    const GLenum mode = primitiveMode(p.primitiveType);
    if (p.indexType == IndexType::None)
    {
        // Without indices, baseElement is the first vertex and the index buffer offset plays no
        // part.
        glDrawArraysInstanced(mode, baseElement, numElements, numInstances);
        return;
    }
    const bool wide = p.indexType == IndexType::Uint32;
    // baseElement counts indices, so it is scaled by their size: with a buffer offset of 64 and a
    // base of 6, 16-bit indices start at byte 76 and 32-bit ones at byte 88.
    const auto offset =
        static_cast<std::uintptr_t>(indexBufferOffset) + static_cast<std::uintptr_t>(baseElement) * (wide ? 4u : 2u);
    glDrawElementsInstanced(mode, numElements, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, byteOffset(offset),
                            numInstances);
}

// Issues no GL call: the framebuffer stays bound and the scissor test stays on until the next
// beginPass sets them again.
void endPass() {}

void commit()
{
    if (gl.orphanStreams)
    {
        // The next frame writes from the start again: fresh storage, so that it need not wait for this frame's
        // draws. A software rasteriser has read every block by the time its draw returns.
        glBindBuffer(GL_UNIFORM_BUFFER, gl.uniformBuffer);
        // The buffer keeps its name and size but loses its contents, so uniforms must be applied
        // again before the next frame's draws.
        glBufferData(GL_UNIFORM_BUFFER, gl.uniformBufferSize, nullptr, GL_STREAM_DRAW);
    }
}

// Starts the queued work without waiting for its completion, as glFinish would.
void flush()
{
    glFlush();
}

// Filled by position in the order of BackendOps; functions with the same signature, such as
// endPass, commit and flush, could be swapped without a compile error.
const BackendOps kOps{setup,         shutdown,      createBuffer,   destroyBuffer,    createImage,
                      destroyImage,  createView,    destroyView,    createSampler,    destroySampler,
                      createShader,  destroyShader, createPipeline, destroyPipeline,  updateBuffer,
                      updateImage,   beginPass,     applyViewport,  applyScissorRect, applyPipeline,
                      applyBindings, applyUniforms, draw,           endPass,          commit,
                      flush};

} // namespace
} // namespace zq::gpu::opengl

namespace zq::gpu
{

const BackendOps& glBackend()
{
    return opengl::kOps;
}

// Recognises Mesa's CPU renderers by name. Needs a current context, and a missing renderer string
// counts as hardware; setup uses the answer to decide whether to orphan buffers.
bool softwareRasteriser()
{
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr)
    {
        return false;
    }
    const std::string name(renderer);
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
           name.find("swrast") != std::string::npos;
}

} // namespace zq::gpu
