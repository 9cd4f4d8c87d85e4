// GL entry points the drawing uses when the driver has them (framebuffer objects: cached layers,
// and a frame that outlives a window's buffer swap), for GlFunctions.h.
ALVEMORNE_GL(glBindFramebuffer)
ALVEMORNE_GL(glBindRenderbuffer)
ALVEMORNE_GL(glBlitFramebuffer)
ALVEMORNE_GL(glCheckFramebufferStatus)
ALVEMORNE_GL(glDeleteFramebuffers)
ALVEMORNE_GL(glDeleteRenderbuffers)
ALVEMORNE_GL(glFramebufferRenderbuffer)
ALVEMORNE_GL(glFramebufferTexture2D)
ALVEMORNE_GL(glGenFramebuffers)
ALVEMORNE_GL(glGenRenderbuffers)
ALVEMORNE_GL(glRenderbufferStorage)
