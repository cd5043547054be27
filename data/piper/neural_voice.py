#!/usr/bin/env python3
"""Vocarta's speaking process for one neural voice (a VITS model exported to ONNX).

Started by the program with an argument vector: neural_voice.py MODEL.onnx
It loads the model once (onnxruntime, one thread) and then answers requests on standard
input with samples on standard output, until its input ends or a request of no ids comes.
All numbers are little-endian.

  ready:    b"VNV1"  once the model is loaded
  request:  uint32 id count n, float32 length scale, float32 noise scale, float32 noise width,
            int32 speaker (-1: none), then n int64 phoneme ids
  answer:   int32 sample count m, then m int16 samples (the model's output, clipped);
            or m = -1, then uint32 byte count and a UTF-8 message

Exit codes before "ready": 2 the runtime lacks numpy or onnxruntime, 3 the model cannot be
loaded. Messages go to standard error.
"""
import os
import struct
import sys

READY = b"VNV1"
HEADER = struct.Struct("<IfffI")


def read_exactly(n):
    chunks = []
    while n > 0:
        chunk = os.read(0, n)
        if not chunk:
            return None
        chunks.append(chunk)
        n -= len(chunk)
    return b"".join(chunks)


def write_all(data):
    view = memoryview(data)
    while view:
        written = os.write(1, view)
        view = view[written:]


def main():
    if len(sys.argv) != 2:
        print("usage: neural_voice.py MODEL.onnx", file=sys.stderr)
        return 64
    try:
        import numpy as np
        import onnxruntime as ort
    except Exception as error:  # what is missing is said, whatever it is
        print(f"numpy and onnxruntime cannot be imported: {error}", file=sys.stderr)
        return 2

    if hasattr(ort, "disable_telemetry_events"):
        ort.disable_telemetry_events()
    options = ort.SessionOptions()
    options.intra_op_num_threads = 1
    options.inter_op_num_threads = 1
    options.execution_mode = ort.ExecutionMode.ORT_SEQUENTIAL
    options.log_severity_level = 3
    try:
        session = ort.InferenceSession(
            sys.argv[1], sess_options=options, providers=["CPUExecutionProvider"]
        )
        inputs = {i.name for i in session.get_inputs()}
        if not {"input", "input_lengths", "scales"} <= inputs:
            raise ValueError(f"not a voice model: its inputs are {sorted(inputs)}")
    except Exception as error:
        print(f"{error}", file=sys.stderr)
        return 3
    write_all(READY)

    while True:
        header = read_exactly(HEADER.size)
        if header is None:
            return 0
        count, length_scale, noise_scale, noise_w, speaker = HEADER.unpack(header)
        if count == 0:
            return 0
        raw = read_exactly(8 * count)
        if raw is None:
            return 0
        try:
            ids = np.frombuffer(raw, dtype="<i8").reshape(1, count)
            feed = {
                "input": ids,
                "input_lengths": np.array([count], dtype=np.int64),
                "scales": np.array([noise_scale, length_scale, noise_w], dtype=np.float32),
            }
            if speaker != 0xFFFFFFFF and "sid" in inputs:
                feed["sid"] = np.array([speaker], dtype=np.int64)
            audio = session.run(None, feed)[0].squeeze()
            samples = (np.clip(audio, -1.0, 1.0) * 32767).astype("<i2")
            write_all(struct.pack("<i", samples.size) + samples.tobytes())
        except Exception as error:
            message = str(error).encode("utf-8", "replace")
            write_all(struct.pack("<iI", -1, len(message)) + message)


if __name__ == "__main__":
    sys.exit(main())
