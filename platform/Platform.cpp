// The Qt stand-in for the operating system's image and drawing services.
